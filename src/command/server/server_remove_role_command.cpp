#include "command/server/server_remove_role_command.h"

#include "command/command_frame.ipp"
#include "db/table/role_table.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_remove_role_request.h"

namespace tav {

void server_remove_role_command::apply(context& call, sql_connection& connection) const
{
    call.set_changed(role_remove(&connection, call.request->role_id) > 0);
}

notice server_remove_role_command::notify(context& call) const
{
    return notice::every_device(std::make_shared<server_remove_role_notify>(call.request));
}

template class command_frame<server_remove_role_command, server_remove_role_request, server_remove_role_response>;

} // namespace tav
