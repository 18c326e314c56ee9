// Base of every command, and the two services every command shares: resuming a session's
// reading once its answer (or its stream) has ended, and the refusal text. Writing answers
// is the command frame's (command_frame.h): a command never writes on its connection
// itself. Everything is static and keeps no state.
#pragma once

#include "message/data_status.h"
#include "net/net_fwd.h"

#include <memory>
#include <string>
#include <string_view>

namespace tav {

class command
{
public:
    virtual ~command() = default;

    // Makes the TCP machine read the session's next request: called once per request, after
    // its answer or at the end of its stream, so a session never has two reads pending.
    static void async_read(const std::shared_ptr<pqc_socket>& socket);

    // "%s in %s (%s)" and its kin, filled with the status's text, the command's class name and
    // the user's name; empty (the failure logged) when the format does not fit.
    static std::string format_string(const char* format, data_status status, const char* command_name,
                                     std::string_view user_name);
};

} // namespace tav
