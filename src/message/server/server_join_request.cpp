/*
 * Defines the join request and instantiates its codec.
 */
#include "message/server/server_join_request.h"

#include "message/wire_codec.h"

namespace tav {

server_join_request::server_join_request() : message_codec(message_type) {}

template class message_codec<server_join_request, server_request>;
// The nested `server_request` part counts as one element and the five listed fields add the rest:
// 1 + 5 = 6.
static_assert(wire_element_count<server_join_request> == 6, "the list holds the stated number of elements");

} // namespace tav
