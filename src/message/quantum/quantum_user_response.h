// Base of the quantum answers about one member: the request's member (the caller, set by the
// join and leave commands). Valid only with status 0, the quantum and the member.
#pragma once

#include "message/quantum/quantum_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_user_request;

class quantum_user_response : public message_codec<quantum_user_response, quantum_response>
{
public:
    std::uint64_t user_id = 0;

    static constexpr auto wire()
    {
        return fields<quantum_user_response, quantum_response>(
            non_zero(&quantum_user_response::user_id));
    }

    explicit quantum_user_response(data_type type);
    explicit quantum_user_response(const std::shared_ptr<quantum_user_request>& request);
};

} // namespace tav
