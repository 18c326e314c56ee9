// Lists the members of a quantum conversation (type 4020).
#pragma once

#include "message/quantum/quantum_request.h"

#include <cstdint>

namespace tav {

class quantum_get_users_request final : public message_codec<quantum_get_users_request, quantum_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_users;

    static constexpr auto wire() { return fields<quantum_get_users_request, quantum_request>(); }

    quantum_get_users_request();
};

} // namespace tav
