// A direct text changed; the acting user is its sender.
#pragma once

#include "message/user/user_text_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_edit_text_request;

class user_edit_text_notify final : public message_codec<user_edit_text_notify, user_text_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_text;

    static constexpr auto wire() { return fields<user_edit_text_notify, user_text_notify>(); }

    user_edit_text_notify();
    explicit user_edit_text_notify(const std::shared_ptr<user_edit_text_request>& request);
};

} // namespace tav
