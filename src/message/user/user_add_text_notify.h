// A direct text was posted: told to the addressed user; the acting user is the sender.
#pragma once

#include "message/user/user_text_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_add_text_request;

class user_add_text_notify final : public message_codec<user_add_text_notify, user_text_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text;

    static constexpr auto wire() { return fields<user_add_text_notify, user_text_notify>(); }

    user_add_text_notify();
    explicit user_add_text_notify(const std::shared_ptr<user_add_text_request>& request);
};

} // namespace tav
