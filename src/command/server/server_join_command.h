// The join: a client enters the server on its connection. The user takes the request's name and
// avatar and is active; the answer holds the server's record and the caller's own (the admin
// role first for an administrator, role 1 for a user without roles); the calling device takes
// the connection's session key and its stored notifications are dropped. Then the user's row
// and the device's push token are handed to the user's join_write_component, which writes them
// on the server strand without waiting for another's lock, tries again what it cannot write
// now, and tells every device of the user once the row is written.
#pragma once

#include "command/command_frame.h"

#include <cstdint>

namespace tav {

class server_join_request;
class server_join_response;

struct server_join_state
{
    // The user's removals as the join began: a removal after it drops the join's token.
    std::uint64_t removals = 0;
};

class server_join_command final
    : public command_frame<server_join_command, server_join_request, server_join_response, server_join_state>
{
public:
    static constexpr command_settings settings{};

    // Missing server or user row: status 8.
    verdict check(context& call) const;
    void read(context& call) const;
    void after(context& call) const;
};

} // namespace tav
