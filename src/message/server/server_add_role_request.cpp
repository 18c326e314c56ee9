#include "message/server/server_add_role_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

server_add_role_request::server_add_role_request() : message_codec(message_type) {}

bool server_add_role_request::valid() const
{
    // Replaces the role base's rule: no role is named before it exists.
    return server_request::valid() && wire::own_fields_valid(*this);
}

template class message_codec<server_add_role_request, server_role_request>;
static_assert(wire_element_count<server_add_role_request> == 11, "the list holds the stated number of elements");

} // namespace tav
