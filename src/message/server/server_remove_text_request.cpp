/*
 * Defines the text removal request and instantiates its codec; the text to remove is named in the
 * inherited part, which is the only wire element.
 */
#include "message/server/server_remove_text_request.h"

#include "message/wire_codec.h"

namespace tav {

server_remove_text_request::server_remove_text_request() : message_codec(message_type) {}

template class message_codec<server_remove_text_request, server_text_request>;
static_assert(wire_element_count<server_remove_text_request> == 1, "the list holds the stated number of elements");

} // namespace tav
