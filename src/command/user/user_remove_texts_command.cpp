/*
 * Deletes a whole direct conversation on the caller's side and, when asked, on the other user's.
 * The check turns the named user into an id, which the later steps take from the request. The
 * apply step leaves its results in the call's state: the file rows collected from both sides and
 * whether the other side lost texts. The notify step reads the second, the after step consumes the
 * first.
 */
#include "command/user/user_remove_texts_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "command/user/user_text_checks.h"
#include "db/table/user_text_file_table.h"
#include "db/table/user_text_table.h"
#include "message/user/user_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

namespace {

// Removes one side's copy and keeps the rows that named its stored files; false when that
// side had none.
bool remove_side(sql_connection& connection, std::uint64_t owner_id, std::uint64_t user_id,
                 std::vector<std::string>& files)
{
    // Read before the delete, since the rows holding these names go with the conversation.
    auto named = user_text_file_get_conversation_hashes(&connection, owner_id, user_id);
    if (user_text_remove_conversation(&connection, owner_id, user_id) == 0)
        return false;
    files.insert(files.end(), named.begin(), named.end());
    return true;
}

} // namespace

verdict user_remove_texts_command::check(context& call) const
{
    return resolve_user(call);
}

void user_remove_texts_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    const std::uint64_t caller = call.requester_id();
    if (!remove_side(connection, caller, request.user_id, call.state.files)) {
        call.set_changed(false);
        return;
    }
    // The ids swap places: with caller 5 and user 9, the first call removes the copy owned by 5,
    // this one the copy owned by 9. If 9 has none, the flag stays false and the caller's removal
    // stands.
    call.state.peer_removed = request.has_flag(user_request::flag_both_sides) &&
                              remove_side(connection, request.user_id, caller, call.state.files);
}

notice user_remove_texts_command::notify(context& call) const
{
    return tell_both_sides(std::make_shared<user_remove_texts_notify>(call.request),
                           call.state.peer_removed ? std::make_shared<user_remove_texts_notify>(call.request)
                                                   : nullptr,
                           call.request->user_id);
}

void user_remove_texts_command::after(context& call) const
{
    // The list is moved out, so nothing may read it from the state afterwards.
    if (call.changed())
        remove_stored_files(std::move(call.state.files));
}

template class command_frame<user_remove_texts_command, user_remove_texts_request, user_remove_texts_response,
                             user_remove_texts_state>;

} // namespace tav
