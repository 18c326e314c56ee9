/*
 * Instantiates the role edit's codec and pins its wire list at 12 elements: eleven listed fields
 * plus one.
 */
#include "message/server/server_edit_role_request.h"

#include "message/wire_codec.h"

namespace tav {

server_edit_role_request::server_edit_role_request() : message_codec(message_type) {}

template class message_codec<server_edit_role_request, server_role_request>;
static_assert(wire_element_count<server_edit_role_request> == 12, "the list holds the stated number of elements");

} // namespace tav
