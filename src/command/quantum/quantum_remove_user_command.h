// Takes the caller out of a quantum and tells the members that stay. The member is always the
// caller; leaving a quantum one never joined answers 0 and tells nobody.
#pragma once

#include "command/quantum/quantum_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_remove_user_request;
class quantum_remove_user_response;

class quantum_remove_user_command final
    : public command_frame<quantum_remove_user_command, quantum_remove_user_request, quantum_remove_user_response>
{
public:
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::quantum};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
