/*
 * Builds the notify with its fixed type and no user set, and instantiates its codec.
 */
#include "message/user/user_add_notify.h"

#include "message/wire_codec.h"

namespace tav {

user_add_notify::user_add_notify() : message_codec(message_type) {}

template class message_codec<user_add_notify, user_notify>;
static_assert(wire_element_count<user_add_notify> == 1, "the list holds the stated number of elements");

} // namespace tav
