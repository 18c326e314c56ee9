// The 3010 response shape: built only by the factory.
#pragma once

#include "message/user/user_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_remove_text_file_request;

class user_remove_text_file_response final : public message_codec<user_remove_text_file_response, user_text_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = static_cast<data_type>(3010);

    static constexpr auto wire() { return fields<user_remove_text_file_response, user_text_file_response>(); }

    user_remove_text_file_response();
    explicit user_remove_text_file_response(const std::shared_ptr<user_remove_text_file_request>& request);
};

} // namespace tav
