// The join: a client enters the server on its connection. Answered first with the server's
// record and the caller's own (the admin role first for an administrator, role 1 for a user
// without roles); the calling device takes the connection's session key and its stored
// notifications are dropped. Then, on the server strand (dispatched), the user row and the
// push token are written (a token that cannot be written is logged), and every device hears
// of the user when the row changed.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_join_request;
class server_join_response;

class server_join_command final
    : public command_frame<server_join_command, server_join_request, server_join_response>
{
public:
    static constexpr command_settings settings{.work = command_work::reply_first, .dispatch = true};

    // Missing server or user row: status 8.
    verdict check(context& call) const;
    void read(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
