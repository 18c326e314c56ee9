/*
 * Defines the role removal request, which adds a lower bound on the role id to the inherited
 * check.
 */
#include "message/server/server_remove_role_request.h"

#include "message/wire_codec.h"

namespace tav {

server_remove_role_request::server_remove_role_request() : message_codec(message_type) {}

bool server_remove_role_request::valid() const
{
    // The qualified call runs the base check without virtual dispatch, so this override does not
    // call itself. Role 1 fails `1 > 1`; role 2 passes this part.
    return message_codec::valid() && role_id > 1;
}

template class message_codec<server_remove_role_request, server_role_request>;
static_assert(wire_element_count<server_remove_role_request> == 1, "the list holds the stated number of elements");

} // namespace tav
