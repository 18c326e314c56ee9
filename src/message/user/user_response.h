// Base of every response of the user area (kind 2, area 8): the user of the request, by id. Not
// valid without it, nor with a status other than 0.
#pragma once

#include "message/data_response.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_request;

class user_response : public message_codec<user_response, data_response>
{
public:
    static constexpr data_area message_area = data_area::user;

    std::uint64_t user_id = 0;

    static constexpr auto wire() { return fields<user_response, data_response>(non_zero(&user_response::user_id)); }

    explicit user_response(data_type type);
    // Built from the request: its id, area, type and padding and the ids it names.
    explicit user_response(const std::shared_ptr<user_request>& request);
};

} // namespace tav
