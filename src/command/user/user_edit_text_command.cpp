#include "command/user/user_edit_text_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "command/user/user_text_checks.h"
#include "core/clock.h"
#include "db/sql_read.h"
#include "db/sql_row.h"
#include "db/sql_write.h"
#include "db/table/user_text_file_table.h"
#include "message/user/user_edit_text_notify.h"
#include "message/user/user_edit_text_request.h"
#include "message/user/user_edit_text_response.h"

namespace tav {

verdict user_edit_text_command::check(context& call) const
{
    auto& request = *call.request;
    if (const auto refused = require_own_text(call, request.text_id); refused.refused())
        return refused;
    if (const auto refused = check_direct_text(call, request.text, request.signature, request.mentions);
        refused.refused())
        return refused;
    if (const auto found = resolve_user(call); found.refused())
        return found;
    const auto own = sql_select_row_where_all(
        &call.connection(), "user_text", "sent",
        {{request.text_id, "id"}, {call.requester_id(), "owner_id"}, {request.user_id, "user_id"}});
    if (!own)
        return verdict::refuse(data_status::invalid_object);
    if (!own->get_bool("sent"))
        return verdict::refuse(data_status::invalid_request);
    return verdict::proceed();
}

void user_edit_text_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Read in the change's transaction: the copy and its link as they are now.
    const auto own = sql_select_row_where(&connection, "user_text", "cipher_text,text_id", {request.text_id, "id"});
    if (!own) {
        call.set_changed(false);
        return;
    }
    sql_column_values assignments = {{static_cast<std::uint64_t>(system_milliseconds()), "modified"}};
    if (request.has_text()) {
        if (request.text.empty()) {
            assignments.push_back({nullptr, "signature"});
            assignments.push_back({nullptr, "text"});
        } else {
            assignments.push_back({request.signature.empty() ? sql_variant(nullptr)
                                                             : sql_variant(request.signature, true),
                                   "signature"});
            assignments.push_back({sql_variant(request.text, own->get_bool("cipher_text")), "text"});
        }
    }
    if (request.has_urgent())
        assignments.push_back({request.urgent(), "urgent"});

    sql_update_where(&connection, "user_text", assignments, {request.text_id, "id"});
    if (request.has_mentions())
        user_text_mention_replace_all(&connection, request.text_id, call.requester_id(), request.mentions);
    const std::uint64_t peer_text_id = own->get_uint64("text_id");
    if (peer_text_id == 0 || sql_update_where(&connection, "user_text", assignments, {peer_text_id, "id"}) == 0)
        return;
    if (request.has_mentions())
        user_text_mention_replace_all(&connection, peer_text_id, request.user_id, request.mentions);
    call.state.peer_text_id = peer_text_id;
}

notice user_edit_text_command::notify(context& call) const
{
    return tell_both_copies<user_edit_text_notify>(call.request, call.state.peer_text_id);
}

template class command_frame<user_edit_text_command, user_edit_text_request, user_edit_text_response,
                             user_edit_text_state>;

} // namespace tav
