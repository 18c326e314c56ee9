/*
 * Defines the request for a single text and instantiates its codec; with no field of its own, its
 * one wire element is the nested `server_text_request` part.
 */
#include "message/server/server_get_text_request.h"

#include "message/wire_codec.h"

namespace tav {

server_get_text_request::server_get_text_request() : message_codec(message_type) {}

template class message_codec<server_get_text_request, server_text_request>;
static_assert(wire_element_count<server_get_text_request> == 1, "the list holds the stated number of elements");

} // namespace tav
