/*
 * Builds the notify from its type code or from a request, and instantiates its codec.
 */
#include "message/server/server_edit_text_notify.h"

#include "message/wire_codec.h"

namespace tav {

server_edit_text_notify::server_edit_text_notify() : message_codec(message_type) {}

server_edit_text_notify::server_edit_text_notify(const std::shared_ptr<data_request>& request)
    : message_codec(request) {}

template class message_codec<server_edit_text_notify, server_text_notify>;
// Adding a wire field without raising this count stops the build.
static_assert(wire_element_count<server_edit_text_notify> == 1, "the list holds the stated number of elements");

} // namespace tav
