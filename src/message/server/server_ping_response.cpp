/*
 * Defines the ping response, built by type alone or from the request it answers, and instantiates
 * its codec.
 */
#include "message/server/server_ping_response.h"

#include "message/wire_codec.h"

namespace tav {

server_ping_response::server_ping_response() : message_codec(message_type) {}

server_ping_response::server_ping_response(const std::shared_ptr<data_request>& request) : message_codec(request) {}

template class message_codec<server_ping_response, server_response>;

} // namespace tav
