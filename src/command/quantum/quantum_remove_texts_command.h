// Removes every text of a quantum with their attachments and mentions, then the stored files no
// other row names. Type 3006 has no request class of its own: the command takes a plain
// quantum request.
#pragma once

#include "command/quantum/quantum_command.h"
#include "command/quantum/quantum_remove_text_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_remove_texts_response;
class quantum_request;

class quantum_remove_texts_command final
    : public command_frame<quantum_remove_texts_command, quantum_request, quantum_remove_texts_response,
                           quantum_remove_text_state>
{
public:
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::quantum, .transaction = true};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
