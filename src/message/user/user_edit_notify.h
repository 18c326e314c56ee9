// A user's profile changed; the acting user is the editor.
#pragma once

#include "message/user/user_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_edit_request;

class user_edit_notify final : public message_codec<user_edit_notify, user_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    static constexpr auto wire() { return fields<user_edit_notify, user_notify>(); }

    user_edit_notify();
    explicit user_edit_notify(const std::shared_ptr<user_edit_request>& request);
};

} // namespace tav
