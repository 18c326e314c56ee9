/*
 * Constructs push token registrations and instantiates their codec.
 */
#include "message/server/server_add_token_request.h"

#include "message/wire_codec.h"

namespace tav {

server_add_token_request::server_add_token_request() : message_codec(message_type) {}

template class message_codec<server_add_token_request, server_request>;
// Platform and token, plus one inherited element.
static_assert(wire_element_count<server_add_token_request> == 3, "the list holds the stated number of elements");

} // namespace tav
