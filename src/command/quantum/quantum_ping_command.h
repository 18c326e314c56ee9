// Keeps a quantum alive: creates it when missing, else refreshes it and, for a member, the
// caller's membership, so that the expiry sweep leaves both. Open to every caller; tells nobody.
#pragma once

#include "command/quantum/quantum_command.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_ping_request;
class quantum_ping_response;

class quantum_ping_command final
    : public command_frame<quantum_ping_command, quantum_ping_request, quantum_ping_response>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
};

} // namespace tav
