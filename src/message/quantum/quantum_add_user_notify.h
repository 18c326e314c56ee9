// A member joined a quantum conversation (type 1012), told to the other members.
#pragma once

#include "message/quantum/quantum_user_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_user_request;

class quantum_add_user_notify final : public message_codec<quantum_add_user_notify, quantum_user_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_user;

    static constexpr auto wire() { return fields<quantum_add_user_notify, quantum_user_notify>(); }

    quantum_add_user_notify();
    explicit quantum_add_user_notify(const std::shared_ptr<quantum_user_request>& request);
};

} // namespace tav
