/*
 * Defines the ping request, built by type alone, and instantiates its codec.
 */
#include "message/server/server_ping_request.h"

#include "message/wire_codec.h"

namespace tav {

server_ping_request::server_ping_request() : message_codec(message_type) {}

template class message_codec<server_ping_request, server_request>;

} // namespace tav
