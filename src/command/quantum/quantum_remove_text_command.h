// Removes one text of a quantum: quoting texts are marked, its attachments and mentions go with
// it, then the stored files no other row names. Any caller with the quantum permission; a
// text already gone answers 0 without a notify.
#pragma once

#include "command/quantum/quantum_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class quantum_remove_text_request;
class quantum_remove_text_response;

// The stored files the removed rows named, removed after the answer unless still named.
struct quantum_remove_text_state
{
    std::vector<std::string> files;
};

class quantum_remove_text_command final
    : public command_frame<quantum_remove_text_command, quantum_remove_text_request, quantum_remove_text_response,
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
