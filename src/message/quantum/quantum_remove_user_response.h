// The answer to a leave (type 3007): the caller as the member.
#pragma once

#include "message/quantum/quantum_user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_user_request;

class quantum_remove_user_response final : public message_codec<quantum_remove_user_response, quantum_user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_user;

    static constexpr auto wire() { return fields<quantum_remove_user_response, quantum_user_response>(); }

    quantum_remove_user_response();
    explicit quantum_remove_user_response(const std::shared_ptr<quantum_user_request>& request);
};

} // namespace tav
