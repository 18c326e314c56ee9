// A user was deactivated: told to every connected device; the acting user is the remover.
#pragma once

#include "message/user/user_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_remove_request;

class user_remove_notify final : public message_codec<user_remove_notify, user_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<user_remove_notify, user_notify>(); }

    user_remove_notify();
    explicit user_remove_notify(const std::shared_ptr<user_remove_request>& request);
};

} // namespace tav
