// The answer to a profile edit.
#pragma once

#include "message/user/user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_edit_request;

class user_edit_response final : public message_codec<user_edit_response, user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    static constexpr auto wire() { return fields<user_edit_response, user_response>(); }

    user_edit_response();
    explicit user_edit_response(const std::shared_ptr<user_edit_request>& request);
};

} // namespace tav
