/*
 * Builds the role notify bare or from the add request, handing the request to the base
 * constructor, and instantiates its codec.
 */
#include "message/user/user_add_role_notify.h"

#include "message/user/user_add_role_request.h"
#include "message/wire_codec.h"

namespace tav {

user_add_role_notify::user_add_role_notify() : message_codec(message_type) {}

user_add_role_notify::user_add_role_notify(const std::shared_ptr<user_add_role_request>& request) : message_codec(request) {}

// Only the nested base part counts, as no field is added.
static_assert(wire_element_count<user_add_role_notify> == 1, "the list holds the stated number of elements");

template class message_codec<user_add_role_notify, user_role_notify>;

} // namespace tav
