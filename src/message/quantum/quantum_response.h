// Base of every response of the quantum area (kind 2, area 9): the conversation of the
// request it answers. A command makes it from its request when it starts, so a refusal still
// names the request's type and quantum. Valid only with status 0 and a quantum.
#pragma once

#include "message/data_response.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_request;

class quantum_response : public message_codec<quantum_response, data_response>
{
public:
    static constexpr data_area message_area = data_area::quantum;

    std::uint64_t quantum_id = 0;

    static constexpr auto wire()
    {
        return fields<quantum_response, data_response>(
            non_zero(&quantum_response::quantum_id));
    }

    explicit quantum_response(data_type type);
    explicit quantum_response(const std::shared_ptr<quantum_request>& request);
};

} // namespace tav
