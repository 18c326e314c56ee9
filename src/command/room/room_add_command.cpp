/*
 * Creates a room under a channel in steps that share one request, response and state. The check
 * answers or refuses early and stores the picture; apply then repeats the nonce lookup and the
 * channel test beside the insert, and puts the new id in both messages. The notice is built from
 * that same request, so it relies on apply having run.
 */
#include "command/room/room_add_command.h"

#include "command/channel/channel_guard.h"
#include "command/channel_bounds.h"
#include "command/command_frame.ipp"
#include "command/repeat_post.h"
#include "core/clock.h"
#include "db/table/channel_table.h"
#include "db/table/room_table.h"
#include "message/room/room_add_request.h"
#include "message/room/room_fieldless_messages.h"

namespace tav {

namespace {

// The owner's room under the request's nonce, and whether it is this request's room.
earlier_post earlier_room(sql_connection& connection, const room_add_request& request, std::uint64_t owner)
{
    // Finding nothing gives an empty earlier_post, whose id of 0 the check reads as no earlier
    // room.
    return room_find_by_nonce(&connection, request, owner, !request.image.empty()).value_or(earlier_post{});
}

} // namespace

verdict room_add_command::check(context& call) const
{
    const auto& request = *call.request;
    if (request.room_id != 0)
        return verdict::answer();
    // The room's row names the channel.
    if (const verdict channel = existing_channel_guard(call, channel_right::manage, request.channel_id);
        channel.refused())
        return channel;
    // Looked up before the picture is handled, so a repeated request does not store its picture
    // again.
    if (const auto earlier = earlier_room(call.connection(), request, call.requester_id()); earlier.id != 0)
        return repeat_verdict(earlier, call.response->room_id);
    if (request.image.empty())
        return verdict::proceed();
    return store_room_picture(call, request.image, request.image_hash, call.state);
}

void room_add_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    const earlier_post earlier = earlier_room(connection, request, call.requester_id());
    if (ends_change(call, repeat_in_change(earlier, call.response->room_id)))
        return;
    // Asked again where the row is written: the channel may have gone since the checks.
    if (!channel_exists(&connection, request.channel_id))
        return refuse_change(call, verdict::exists(false));

    std::uint64_t id = 0;
    // The callback inserts the row and returns its channel, or 0 when the insert gave no id. On a
    // false result the ids below stay untouched.
    if (!keep_within_channel_bounds(call, *call.response, name, connection, request.channel_id, [&] {
            id = room_insert(&connection, request, call.requester_id(),
                             static_cast<std::uint64_t>(system_milliseconds()), call.state.stored);
            return id != 0 ? request.channel_id : 0;
        }))
        return;
    call.set_changed(id != 0);
    // The notice takes the room id from the request, not from the response.
    request.room_id = id;
    call.response->room_id = id;
}

notice room_add_command::notify(context& call) const
{
    return room_notice(std::make_shared<room_add_notify>(call.request), call.request->room_id);
}

template class command_frame<room_add_command, room_add_request, room_add_response, room_picture>;

} // namespace tav
