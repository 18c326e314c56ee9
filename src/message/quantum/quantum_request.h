// Base of every request of the quantum area (kind 1, area 9): the conversation it names. Not
// valid without a quantum id (the add and member requests, whose other ids come later, keep
// only this rule). Filled by the factory on the receiving thread, then only read.
#pragma once

#include "message/data_request.h"
#include "message/message_codec.h"

#include <cstdint>

namespace tav {

class quantum_request : public message_codec<quantum_request, data_request>
{
public:
    static constexpr data_area message_area = data_area::quantum;

    std::uint64_t quantum_id = 0;

    static constexpr auto wire()
    {
        return fields<quantum_request, data_request>(
            non_zero(&quantum_request::quantum_id));
    }

    explicit quantum_request(data_type type);
};

} // namespace tav
