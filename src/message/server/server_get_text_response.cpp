/*
 * Defines the response carrying one text, built by type alone or from the request it answers, and
 * instantiates its codec with the text record's header included.
 */
#include "message/server/server_get_text_response.h"

#include "message/text_data.h"
#include "message/wire_codec.h"

namespace tav {

server_get_text_response::server_get_text_response() : message_codec(message_type) {}

server_get_text_response::server_get_text_response(const std::shared_ptr<data_request>& request)
    : message_codec(request) {}

template class message_codec<server_get_text_response, server_text_response>;
// Two elements: the nested `server_text_response` part and `text`.
static_assert(wire_element_count<server_get_text_response> == 2, "the list holds the stated number of elements");

} // namespace tav
