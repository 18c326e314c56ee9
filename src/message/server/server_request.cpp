/*
 * Passes the derived class's type on together with the fixed server area, and instantiates this
 * level's codec.
 */
#include "message/server/server_request.h"

#include "message/wire_codec.h"

namespace tav {

server_request::server_request(data_type type) : message_codec(type, message_area) {}

template class message_codec<server_request, data_request>;

} // namespace tav
