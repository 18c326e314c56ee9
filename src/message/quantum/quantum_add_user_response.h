// The answer to a join (type 1012): the caller as the member and the quantum's creation time.
#pragma once

#include "message/quantum/quantum_user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_user_request;

class quantum_add_user_response final : public message_codec<quantum_add_user_response, quantum_user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_user;

    // Milliseconds since the Unix epoch, as stored for the quantum.
    std::uint64_t created = 0;

    static constexpr auto wire()
    {
        return fields<quantum_add_user_response, quantum_user_response>(
            &quantum_add_user_response::created);
    }

    quantum_add_user_response();
    explicit quantum_add_user_response(const std::shared_ptr<quantum_user_request>& request);
};

} // namespace tav
