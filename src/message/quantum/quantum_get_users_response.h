// The members of a quantum conversation (type 4020), by name with the nameless last. An entry
// may be null.
#pragma once

#include "message/quantum/quantum_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class quantum_request;
class user_data;

class quantum_get_users_response final : public message_codec<quantum_get_users_response, quantum_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_users;

    std::vector<std::shared_ptr<user_data>> users;

    static constexpr auto wire()
    {
        return fields<quantum_get_users_response, quantum_response>(
            &quantum_get_users_response::users);
    }

    quantum_get_users_response();
    explicit quantum_get_users_response(const std::shared_ptr<quantum_request>& request);

    bool empty() const override { return users.empty(); }
};

} // namespace tav
