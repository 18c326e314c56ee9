// Base of every notification of the user area (kind 3, area 8): the user the notify is about.
// That `user_id` is this level's own field; the acting user is `data_notify::user_id`. Not
// valid without it. The command sets the acting user after construction.
#pragma once

#include "message/data_notify.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_request;

class user_notify : public message_codec<user_notify, data_notify>
{
public:
    static constexpr data_area message_area = data_area::user;

    std::uint64_t user_id = 0;

    static constexpr auto wire() { return fields<user_notify, data_notify>(non_zero(&user_notify::user_id)); }

    explicit user_notify(data_type type);
    // What a request did: its id, area, type and padding, and the user it named; the acting
    // user is left for the command to set.
    explicit user_notify(const std::shared_ptr<user_request>& request);
};

} // namespace tav
