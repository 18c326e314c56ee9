// A user notify about a direct text: the user base plus its id. Not valid without it.
#pragma once

#include "message/user/user_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_text_request;

class user_text_notify : public message_codec<user_text_notify, user_notify>
{
public:
    std::uint64_t text_id = 0;

    static constexpr auto wire() { return fields<user_text_notify, user_notify>(non_zero(&user_text_notify::text_id)); }

    explicit user_text_notify(data_type type);
    // Built from the request: its id, area, type and padding and the ids it names.
    explicit user_text_notify(const std::shared_ptr<user_text_request>& request);
};

} // namespace tav
