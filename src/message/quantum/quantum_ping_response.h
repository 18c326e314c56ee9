// The answer to a quantum keep-alive (type 3).
#pragma once

#include "message/quantum/quantum_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_request;

class quantum_ping_response final : public message_codec<quantum_ping_response, quantum_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::ping;

    static constexpr auto wire() { return fields<quantum_ping_response, quantum_response>(); }

    quantum_ping_response();
    explicit quantum_ping_response(const std::shared_ptr<quantum_request>& request);
};

} // namespace tav
