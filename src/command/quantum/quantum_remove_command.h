// Removes a quantum with its texts, attachments, mentions and members, then the stored files no
// other row names; tells the members it had. Needs the quantum permission.
#pragma once

#include "command/quantum/quantum_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class quantum_remove_request;
class quantum_remove_response;

// The members and the stored files of the quantum, read with the delete.
struct quantum_remove_state
{
    std::vector<std::uint64_t> members;
    std::vector<std::string> files;
};

class quantum_remove_command final
    : public command_frame<quantum_remove_command, quantum_remove_request, quantum_remove_response,
                           quantum_remove_state>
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
