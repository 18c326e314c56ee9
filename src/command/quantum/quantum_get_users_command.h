// Lists the members of a quantum by name, the nameless last: at most 256, and of those the
// ones that fit one answer. Membership is not needed.
#pragma once

#include "command/quantum/quantum_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_get_users_request;
class quantum_get_users_response;

class quantum_get_users_command final
    : public command_frame<quantum_get_users_command, quantum_get_users_request, quantum_get_users_response>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::quantum};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
