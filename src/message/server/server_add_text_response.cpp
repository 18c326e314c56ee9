/*
 * Constructs add-text responses, blank or from the request they answer, and instantiates their
 * codec.
 */
#include "message/server/server_add_text_response.h"

#include "message/wire_codec.h"

namespace tav {

server_add_text_response::server_add_text_response() : message_codec(message_type) {}

server_add_text_response::server_add_text_response(const std::shared_ptr<data_request>& request)
    : message_codec(request) {}

template class message_codec<server_add_text_response, server_text_response>;
// wire() lists no field of its own, so the single element is inherited.
static_assert(wire_element_count<server_add_text_response> == 1, "the list holds the stated number of elements");

} // namespace tav
