#include "command/room/room_command.h"

#include "command/channel/channel_guard.h"
#include "core/entity.h"
#include "core/exception.h"
#include "db/sql_connection_proxy.h"
#include "db/table/room_table.h"
#include "server/content_store.h"

namespace tav {

namespace {

// The administrator passes the rights, never the room's channel: a room named through another
// channel would be changed and its notifies would carry that channel's id. A missing room
// passes, so the command answers it as its own (8, or nothing to do).
bool admin_override(command_call& call, std::uint64_t room_id, std::uint64_t channel_id)
{
    return call.is_admin() && !room_in_other_channel(&call.connection(), room_id, channel_id);
}

} // namespace

bool room_visible(command_call& call, std::uint64_t room_id, std::uint64_t channel_id)
{
    return room_can_access(&call.connection(), room_id, channel_id, call.requester_id()) ||
           admin_override(call, room_id, channel_id);
}

bool room_manageable(command_call& call, std::uint64_t room_id, std::uint64_t channel_id)
{
    return room_has_permission(&call.connection(), room_id, channel_id, call.requester_id()) ||
           admin_override(call, room_id, channel_id);
}

verdict require_room(command_call& call, std::uint64_t room_id)
{
    return verdict::exists(room_exists(&call.connection(), room_id));
}

sight_ask room_sight(std::uint64_t room_id)
{
    return {[room_id](const std::set<std::uint64_t>& connected) { return room_get_sight_among(room_id, connected); },
            [room_id](std::size_t limit) {
                sql_connection_proxy lease;
                return as_bounded(room_get_sight_within(lease.get(), room_id, limit));
            },
            [room_id] {
                sql_connection_proxy lease;
                return !room_exists(lease.get(), room_id);
            }};
}

notice room_notice(std::shared_ptr<data_notify> notify, std::uint64_t room_id, bool store)
{
    notice told = notice::computed_sight(std::move(notify), room_sight(room_id));
    told.store = store;
    return told;
}

} // namespace tav
