/*
 * Builds the base part of the user area's notifies, stamping the area or copying the user from a
 * request.
 */
#include "message/user/user_notify.h"

#include "message/user/user_request.h"
#include "message/wire_codec.h"

namespace tav {

user_notify::user_notify(data_type type) : message_codec(type, message_area) {}

user_notify::user_notify(const std::shared_ptr<user_request>& request) : message_codec(request)
{
    // Without a request `user_id` stays 0, which breaks its `non_zero` rule.
    if (request)
        user_id = request->user_id;
}

template class message_codec<user_notify, data_notify>;
static_assert(wire_element_count<user_notify> == 2, "the list holds the stated number of elements");

} // namespace tav
