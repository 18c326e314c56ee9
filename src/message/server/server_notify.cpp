/*
 * Defines the constructors of the area's notification base and instantiates its codec.
 */
#include "message/server/server_notify.h"

#include "message/wire_codec.h"

namespace tav {

// Adds the area, so a derived notification passes only its type.
server_notify::server_notify(data_type type) : message_codec(type, message_area) {}

server_notify::server_notify(const std::shared_ptr<data_request>& request) : message_codec(request) {}

template class message_codec<server_notify, data_notify>;

} // namespace tav
