/*
 * Builds the deactivation notify; the bases take everything from the request, since this class has
 * no field.
 */
#include "message/user/user_remove_notify.h"

#include "message/user/user_remove_request.h"
#include "message/wire_codec.h"

namespace tav {

user_remove_notify::user_remove_notify() : message_codec(message_type) {}

user_remove_notify::user_remove_notify(const std::shared_ptr<user_remove_request>& request) : message_codec(request) {}

// One is the count without own fields; `user_notify`, with one field, has two.
static_assert(wire_element_count<user_remove_notify> == 1, "the list holds the stated number of elements");

template class message_codec<user_remove_notify, user_notify>;

} // namespace tav
