#include "command/server/server_add_token_command.h"

#include "command/command_frame.ipp"
#include "core/clock.h"
#include "db/table/fcm_token_table.h"
#include "message/server/server_add_token_request.h"
#include "message/server/server_fieldless_messages.h"

namespace tav {

void server_add_token_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // The device is the id every message of it carries; registered now, as it is answered.
    fcm_token_upsert(&connection, request.token, call.requester_id(), request.id, request.platform,
                     static_cast<std::uint64_t>(system_milliseconds()));
}

template class command_frame<server_add_token_command, server_add_token_request, server_add_token_response>;

} // namespace tav
