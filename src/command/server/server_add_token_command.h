// Registers the push token of the caller's device (the request's id): the (token, user) row
// is made, or its platform, device and time refreshed; the device's older tokens past its
// bound go, never another device's. The upsert and its trims are one transaction: a refusal
// keeps nothing, and the change waits for another's lock once. Answered after the write, so a
// failure reaches the client.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_add_token_request;
class server_add_token_response;

class server_add_token_command final : public command_frame<server_add_token_command, server_add_token_request, server_add_token_response>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    void apply(context& call, sql_connection& connection) const;
};

} // namespace tav
