/*
 * Builds the notify bare or from the request it reports, and instantiates its codec for other
 * files to link to.
 */
#include "message/server/server_remove_texts_notify.h"

#include "message/wire_codec.h"

namespace tav {

server_remove_texts_notify::server_remove_texts_notify() : message_codec(message_type) {}

server_remove_texts_notify::server_remove_texts_notify(const std::shared_ptr<data_request>& request)
    : message_codec(request) {}

template class message_codec<server_remove_texts_notify, server_notify>;
// With no field of its own, only the nested base part counts.
static_assert(wire_element_count<server_remove_texts_notify> == 1, "the list holds the stated number of elements");

} // namespace tav
