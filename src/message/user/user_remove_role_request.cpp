/*
 * Gives the role removal request its type; the role and user ids are fields of its bases.
 */
#include "message/user/user_remove_role_request.h"

#include "message/wire_codec.h"

namespace tav {

user_remove_role_request::user_remove_role_request() : message_codec(message_type) {}

static_assert(wire_element_count<user_remove_role_request> == 1, "the list holds the stated number of elements");

template class message_codec<user_remove_role_request, user_role_request>;

} // namespace tav
