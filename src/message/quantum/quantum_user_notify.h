// A quantum notification about one member: the conversation plus the member concerned (this
// level's own `user_id`; the acting user is `data_notify::user_id`). Not valid without both.
#pragma once

#include "message/quantum/quantum_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_user_request;

class quantum_user_notify : public message_codec<quantum_user_notify, quantum_notify>
{
public:
    std::uint64_t user_id = 0;

    static constexpr auto wire() { return fields<quantum_user_notify, quantum_notify>(non_zero(&quantum_user_notify::user_id)); }

    explicit quantum_user_notify(data_type type);
    explicit quantum_user_notify(const std::shared_ptr<quantum_user_request>& request);
};

} // namespace tav
