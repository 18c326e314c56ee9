/*
 * Builds a response from a bare type, adding the server area, or from the request it answers, and
 * instantiates this level's codec.
 */
#include "message/server/server_response.h"

#include "message/wire_codec.h"

namespace tav {

server_response::server_response(data_type type) : message_codec(type, message_area) {}

server_response::server_response(const std::shared_ptr<data_request>& request) : message_codec(request) {}

template class message_codec<server_response, data_response>;

} // namespace tav
