// A member left a quantum conversation (type 3007), told to the members that stay. The
// expiry sweep sends it for a membership nobody refreshed, with acting user 0.
#pragma once

#include "message/quantum/quantum_user_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_user_request;

class quantum_remove_user_notify final : public message_codec<quantum_remove_user_notify, quantum_user_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_user;

    static constexpr auto wire() { return fields<quantum_remove_user_notify, quantum_user_notify>(); }

    quantum_remove_user_notify();
    explicit quantum_remove_user_notify(const std::shared_ptr<quantum_user_request>& request);
};

} // namespace tav
