/*
 * Decides who may act in a room and who hears its news.
 */
#include "command/room/room_text_access.h"

#include "db/table/room_table.h"
#include "message/data_notify.h"
#include "message/room/room_request.h"

namespace tav {

verdict room_access(command_call& call, const room_request& request)
{
    // An administrator passes without the database read.
    return verdict::require(call.is_admin() || room_can_access(&call.connection(), request.room_id,
                                                               request.channel_id, call.requester_id()));
}

notice room_audience(std::shared_ptr<data_notify> notify, std::uint64_t room_id)
{
    // The id is captured by value, so the lambda does not depend on this call's frame.
    return notice::computed_users(std::move(notify), [room_id] { return room_get_user_ids(room_id); });
}

} // namespace tav
