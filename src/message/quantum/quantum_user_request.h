// Base of the quantum requests about one member: the member. Not valid without the quantum
// and the member (the join and leave requests name the caller later and keep the quantum's rule).
#pragma once

#include "message/quantum/quantum_request.h"

#include <cstdint>

namespace tav {

class quantum_user_request : public message_codec<quantum_user_request, quantum_request>
{
public:
    std::uint64_t user_id = 0;

    static constexpr auto wire()
    {
        return fields<quantum_user_request, quantum_request>(
            non_zero(&quantum_user_request::user_id));
    }

    explicit quantum_user_request(data_type type);
};

} // namespace tav
