#include "command/user/user_remove_text_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "command/user/user_text_checks.h"
#include "db/table/user_text_file_table.h"
#include "db/table/user_text_table.h"
#include "message/user/user_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

namespace {

// Removes the copy and keeps the rows that named its stored files; false when it was gone.
bool remove_copy(sql_connection& connection, std::uint64_t id, std::vector<std::string>& files)
{
    auto named = user_text_file_get_hashes(&connection, id);
    if (user_text_remove(&connection, id) == 0)
        return false;
    files.insert(files.end(), named.begin(), named.end());
    return true;
}

} // namespace

verdict user_remove_text_command::check(context& call) const
{
    const auto& request = *call.request;
    if (const auto refused = require_own_text(call, request.text_id); refused.refused())
        return refused;
    if (const auto found = resolve_user(call); found.refused())
        return found;
    const bool here =
        user_text_in_conversation(&call.connection(), request.text_id, call.requester_id(), request.user_id);
    return here ? verdict::proceed() : verdict::refuse(data_status::invalid_object);
}

void user_remove_text_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Read in the change's transaction, before the removal clears the partner's link.
    const auto own = user_text_get_link(&connection, request.text_id);
    if (!own || !remove_copy(connection, request.text_id, call.state.files)) {
        call.set_changed(false);
        return;
    }
    // Only the receiver's copy of a text the caller sent goes with it.
    const std::uint64_t partner = own->partner_id;
    if (request.has_flag(user_request::flag_both_sides) && own->sent && partner != 0 &&
        remove_copy(connection, partner, call.state.files))
        call.state.peer_text_id = partner;
}

notice user_remove_text_command::notify(context& call) const
{
    return tell_both_copies<user_remove_text_notify>(call.request, call.state.peer_text_id);
}

void user_remove_text_command::after(context& call) const
{
    if (call.changed())
        remove_stored_files(std::move(call.state.files));
}

template class command_frame<user_remove_text_command, user_remove_text_request, user_remove_text_response,
                             user_remove_text_state>;

} // namespace tav
