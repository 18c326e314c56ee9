/*
 * Builds the base of role responses from a type alone, leaving the role 0, or from the role
 * request being answered.
 */
#include "message/server/server_role_response.h"

#include "message/server/server_role_request.h"
#include "message/wire_codec.h"

namespace tav {

server_role_response::server_role_response(data_type type) : message_codec(type) {}

// A null request gives role_id 0, which the non_zero rule in wire() refuses.
server_role_response::server_role_response(const std::shared_ptr<server_role_request>& request)
    : message_codec(std::shared_ptr<data_request>(request)), role_id(request ? request->role_id : 0)
{
}

template class message_codec<server_role_response, server_response>;
// Base part plus role_id.
static_assert(wire_element_count<server_role_response> == 2, "the list holds the stated number of elements");

} // namespace tav
