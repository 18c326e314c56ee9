/*
 * Defines the join response, built by type alone or from a request, and instantiates its codec.
 */
#include "message/server/server_join_response.h"

#include "message/records.h"
#include "message/wire_codec.h"

namespace tav {

server_join_response::server_join_response() : message_codec(message_type) {}

server_join_response::server_join_response(const std::shared_ptr<data_request>& request) : message_codec(request) {}

template class message_codec<server_join_response, server_response>;
// Three elements: the nested `server_response` part, then `server` and `user`.
static_assert(wire_element_count<server_join_response> == 3, "the list holds the stated number of elements");

} // namespace tav
