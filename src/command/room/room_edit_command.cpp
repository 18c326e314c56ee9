#include "command/room/room_edit_command.h"

#include "command/channel_bounds.h"
#include "command/command_frame.ipp"
#include "core/clock.h"
#include "db/table/room_table.h"
#include "message/room/room_edit_request.h"
#include "message/room/room_fieldless_messages.h"
#include "server/content_store.h"

namespace tav {

verdict room_edit_command::check(context& call) const
{
    const auto& request = *call.request;
    const verdict managed = room_manage(call);
    if (managed.refused())
        return managed;
    // A room record is not valid without a name, and creation bounds both texts.
    if ((request.has_name() && (request.name.empty() || request.name.size() > 128)) ||
        (request.has_description() && request.description.size() > 256))
        return verdict::refuse(data_status::invalid_request);
    if (!request.has_image() || request.image.empty())
        return verdict::proceed();
    return store_room_picture(call, request.image, request.image_hash, call.state);
}

void room_edit_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Read on the strand, so that no other edit runs between these reads and the update.
    const std::string before = room_get_image_hash(&connection, request.room_id);
    const bool social = room_is_social(&connection, request.room_id);
    // Weighed by the channel the room lies in, whatever channel the request names.
    const auto placed = room_get_name_channel(&connection, request.room_id);
    const std::uint64_t channel_id = placed ? placed->channel_id : 0;
    bool changed = false;
    if (!keep_within_channel_bounds(call, *call.response, name, connection, channel_id, [&] {
            changed = room_update(&connection, request, social, call.state.stored,
                                  static_cast<std::uint64_t>(system_milliseconds())) != 0;
            return changed ? channel_id : 0;
        }))
        return;
    call.set_changed(changed);
    const bool picture_written = request.has_image() && (request.image.empty() || call.state.stored);
    const std::string named = request.image.empty() ? std::string() : request.image_hash;
    if (call.changed() && picture_written && !before.empty() && before != named)
        call.state.replaced = before;
}

notice room_edit_command::notify(context& call) const
{
    return room_notice(std::make_shared<room_edit_notify>(call.request), call.request->room_id);
}

void room_edit_command::after(context& call) const
{
    // The row naming the new picture is written: its file needs no claim any more.
    call.state.claim = {};
    if (!call.state.replaced.empty())
        call.store().remove(call.state.replaced);
}

template class command_frame<room_edit_command, room_edit_request, room_edit_response, room_picture>;

} // namespace tav
