// Joins the caller to a quantum (created when missing): the membership is written or refreshed,
// the answer carries the quantum's creation time, and every member, the caller too, is told.
// The member is always the caller, whatever the request names.
#pragma once

#include "command/quantum/quantum_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_add_user_request;
class quantum_add_user_response;

class quantum_add_user_command final
    : public command_frame<quantum_add_user_command, quantum_add_user_request, quantum_add_user_response>
{
public:
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::quantum};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
