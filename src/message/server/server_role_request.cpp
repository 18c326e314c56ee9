/*
 * Starts a role request with its type and no role; role_id stays 0 until the caller sets it.
 */
#include "message/server/server_role_request.h"

#include "message/wire_codec.h"

namespace tav {

server_role_request::server_role_request(data_type type) : message_codec(type) {}

template class message_codec<server_role_request, server_request>;
// Base part plus role_id.
static_assert(wire_element_count<server_role_request> == 2, "the list holds the stated number of elements");

} // namespace tav
