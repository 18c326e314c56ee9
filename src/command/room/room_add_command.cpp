#include "command/room/room_add_command.h"

#include "command/command_frame.ipp"
#include "core/clock.h"
#include "db/table/channel_table.h"
#include "db/table/room_table.h"
#include "message/room/room_add_request.h"
#include "message/room/room_fieldless_messages.h"

namespace tav {

namespace {

// A repeat answers the first room; one that names another channel is no repeat but a fault.
verdict repeat_verdict(room_add_command::context& call, const room_created& earlier)
{
    if (earlier.channel_id != call.request->channel_id)
        return verdict::refuse(data_status::invalid_request);
    call.response->room_id = earlier.id;
    return verdict::answer();
}

} // namespace

verdict room_add_command::check(context& call) const
{
    const auto& request = *call.request;
    if (request.room_id != 0)
        return verdict::answer();
    if (!channel_manageable(call, request.channel_id))
        return verdict::refuse(data_status::invalid_access);
    // The administrator passes without the channel being asked for, and the room's row names it.
    if (const verdict channel = verdict::exists(channel_exists(&call.connection(), request.channel_id));
        channel.refused())
        return channel;
    if (const auto earlier = room_find_by_nonce(&call.connection(), call.requester_id(), request.timestamp))
        return repeat_verdict(call, *earlier);
    if (request.image.empty())
        return verdict::proceed();
    return store_room_picture(call, request.image, request.image_hash, call.state);
}

void room_add_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    // Checked again on the strand, where no other creation runs between this test and the insert.
    if (const auto earlier = room_find_by_nonce(&connection, call.requester_id(), request.timestamp)) {
        const verdict repeat = repeat_verdict(call, *earlier);
        if (repeat.refused())
            call.response->status = repeat.status();
        call.set_changed(false);
        return;
    }

    const std::uint64_t id = room_insert(&connection, request, call.requester_id(),
                                         static_cast<std::uint64_t>(system_milliseconds()), call.state.stored);
    call.set_changed(id != 0);
    request.room_id = id;
    call.response->room_id = id;
}

notice room_add_command::notify(context& call) const
{
    return room_notice(std::make_shared<room_add_notify>(call.request), call.request->room_id);
}

template class command_frame<room_add_command, room_add_request, room_add_response, room_picture>;

} // namespace tav
