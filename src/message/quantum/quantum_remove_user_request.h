// Takes the caller out of a quantum conversation (type 3007).
#pragma once

#include "message/quantum/quantum_user_request.h"

#include <cstdint>

namespace tav {

class quantum_remove_user_request final : public message_codec<quantum_remove_user_request, quantum_user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_user;

    static constexpr auto wire() { return fields<quantum_remove_user_request, quantum_user_request>(); }

    quantum_remove_user_request();

    // The caller joins or leaves: its id is written by the command, so only the quantum's rule
    // holds here.
    bool valid() const override;
};

} // namespace tav
