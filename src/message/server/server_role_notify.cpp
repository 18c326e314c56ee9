/*
 * Builds the base of role notifies from a type alone, leaving the role 0, or from a role request.
 */
#include "message/server/server_role_notify.h"

#include "message/server/server_role_request.h"
#include "message/wire_codec.h"

namespace tav {

server_role_notify::server_role_notify(data_type type) : message_codec(type) {}

// A null request gives role_id 0, which the non_zero rule in wire() refuses.
server_role_notify::server_role_notify(const std::shared_ptr<server_role_request>& request)
    : message_codec(std::shared_ptr<data_request>(request)), role_id(request ? request->role_id : 0)
{
}

template class message_codec<server_role_notify, server_notify>;
// Base part plus role_id.
static_assert(wire_element_count<server_role_notify> == 2, "the list holds the stated number of elements");

} // namespace tav
