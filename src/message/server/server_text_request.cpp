/*
 * Starts a text request with its type; text_id stays 0 until set.
 */
#include "message/server/server_text_request.h"

#include "message/wire_codec.h"

namespace tav {

server_text_request::server_text_request(data_type type) : message_codec(type) {}

template class message_codec<server_text_request, server_request>;

} // namespace tav
