// Changes a text of a quantum, by its author only (admins included): the text with its
// signature, the urgent mark and the mentions as the mask says, stamping `modified`, in one
// transaction. Tells the members only when a row changed.
#pragma once

#include "command/quantum/quantum_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_edit_text_request;
class quantum_edit_text_response;

class quantum_edit_text_command final
    : public command_frame<quantum_edit_text_command, quantum_edit_text_request, quantum_edit_text_response>
{
public:
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::quantum, .transaction = true};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
