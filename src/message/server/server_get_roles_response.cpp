/*
 * Defines the role list response, built by type alone or as the answer to a request, and
 * instantiates its codec here, where the record types are included.
 */
#include "message/server/server_get_roles_response.h"

#include "message/records.h"
#include "message/wire_codec.h"

namespace tav {

server_get_roles_response::server_get_roles_response() : message_codec(message_type) {}

server_get_roles_response::server_get_roles_response(const std::shared_ptr<data_request>& request)
    : message_codec(request)
{
}

bool server_get_roles_response::empty() const
{
    return roles.empty();
}

template class message_codec<server_get_roles_response, server_response>;
// Two elements: the nested `server_response` part and `roles`.
static_assert(wire_element_count<server_get_roles_response> == 2, "the list holds the stated number of elements");

} // namespace tav
