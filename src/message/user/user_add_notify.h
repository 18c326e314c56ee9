// A user joined the server (type 1000): told to the other devices and kept in their rings.
// The joining user is both `user_id` and the acting user.
#pragma once

#include "message/user/user_notify.h"

#include <cstdint>

namespace tav {

class user_add_notify final : public message_codec<user_add_notify, user_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add;

    static constexpr auto wire() { return fields<user_add_notify, user_notify>(); }

    user_add_notify();
};

} // namespace tav
