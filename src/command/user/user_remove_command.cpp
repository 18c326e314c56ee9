#include "command/user/user_remove_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_voice.h"
#include "command/user/user_target.h"
#include "core/entity.h"
#include "db/table/fcm_token_table.h"
#include "db/table/user_table.h"
#include "message/user/user_fieldless_messages.h"
#include "server/content_store.h"
#include "server/join_write_component.h"
#include "server/user_component.h"
#include "server/user_map_component.h"

namespace tav {

verdict user_remove_command::check(context& call) const
{
    return resolve_user(call);
}

void user_remove_command::apply(context& call, sql_connection& connection) const
{
    const std::uint64_t id = call.request->user_id;
    // Read on the strand, where every edit of the row runs: the image the row names now.
    call.state.digest = user_get_image_hash(&connection, id);
    call.set_changed(user_deactivate(&connection, id) > 0);
    // A removed user's devices are told nothing more, whatever becomes of the row.
    if (call.changed())
        fcm_token_remove_user(&connection, id);
}

notice user_remove_command::notify(context& call) const
{
    notice told = notice::every_device(std::make_shared<user_remove_notify>(call.request));
    // Its voice ends at once in every room, not when the sweep finds it silent.
    told.then = [user_id = call.request->user_id] {
        return leave_server_voice([user_id](std::uint64_t id, const room_voip_session&) { return id == user_id; });
    };
    return told;
}

void user_remove_command::settle(context& call) const
{
    if (!call.changed())
        return;
    // Before the answer: a join answered after it makes the user active again, and a join's write
    // still waiting from before it leaves the user removed.
    const auto users = call.user() ? call.user()->find<user_map_component>() : nullptr;
    const auto user = users ? users->get_by_id(call.request->user_id) : nullptr;
    if (const auto component = user ? user->get<user_component>() : nullptr)
        component->removed();
    // Its tokens are gone: none a join left waiting is stored after them.
    if (const auto joins = user ? user->get<join_write_component>() : nullptr)
        joins->forget_tokens();
}

void user_remove_command::after(context& call) const
{
    if (!call.changed())
        return;
    if (!call.state.digest.empty())
        call.store().remove(call.state.digest);
}

template class command_frame<user_remove_command, user_remove_request, user_remove_response, user_remove_image>;

} // namespace tav
