// Joins the caller to a quantum conversation (type 1012), creating it when it is missing.
#pragma once

#include "message/quantum/quantum_user_request.h"

#include <cstdint>

namespace tav {

class quantum_add_user_request final : public message_codec<quantum_add_user_request, quantum_user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_user;

    static constexpr auto wire() { return fields<quantum_add_user_request, quantum_user_request>(); }

    quantum_add_user_request();

    // The caller joins or leaves: its id is written by the command, so only the quantum's rule
    // holds here.
    bool valid() const override;
};

} // namespace tav
