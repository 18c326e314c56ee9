// The answer to a quantum removal (type 3000).
#pragma once

#include "message/quantum/quantum_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_request;

class quantum_remove_response final : public message_codec<quantum_remove_response, quantum_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<quantum_remove_response, quantum_response>(); }

    quantum_remove_response();
    explicit quantum_remove_response(const std::shared_ptr<quantum_request>& request);
};

} // namespace tav
