#include "command/room/room_add_command.h"

#include "command/command_frame.ipp"
#include "core/clock.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "message/room/room_add_request.h"
#include "message/room/room_fieldless_messages.h"

namespace tav {

namespace {

// The room an earlier request of the same owner and nonce made: its id and channel, or none.
std::shared_ptr<sql_row> earlier_room(sql_connection& connection, std::uint64_t owner_id, std::uint64_t nonce)
{
    return sql_select_row_where_all(&connection, "room", "id, channel_id", {{owner_id, "owner_id"}, {nonce, "nonce"}});
}

// A repeat answers the first room; one that names another channel is no repeat but a fault.
verdict repeat_verdict(room_add_command::context& call, const std::shared_ptr<sql_row>& earlier)
{
    if (earlier->get_uint64("channel_id") != call.request->channel_id)
        return verdict::refuse(data_status::invalid_request);
    call.response->room_id = earlier->get_uint64("id");
    return verdict::answer();
}

sql_variant room_text(const std::string& value, std::uint64_t social_id)
{
    return {std::string_view(value), social_id != 0};
}

} // namespace

verdict room_add_command::check(context& call) const
{
    const auto& request = *call.request;
    if (request.room_id != 0)
        return verdict::answer();
    if (!channel_manageable(call, request.channel_id))
        return verdict::refuse(data_status::invalid_access);
    if (const auto earlier = earlier_room(call.connection(), call.requester_id(), request.timestamp))
        return repeat_verdict(call, earlier);
    if (request.image.empty())
        return verdict::proceed();
    return store_room_picture(call, request.image, request.image_hash, call.state);
}

void room_add_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    // Checked again on the strand, where no other creation runs between this test and the insert.
    if (const auto earlier = earlier_room(connection, call.requester_id(), request.timestamp)) {
        const verdict repeat = repeat_verdict(call, earlier);
        if (repeat.refused())
            call.response->status = static_cast<std::uint8_t>(repeat.status());
        call.set_changed(false);
        return;
    }

    sql_column_values values{{request.color, "color"},
                             {static_cast<std::uint64_t>(system_milliseconds()), "created"},
                             {room_text(request.name, request.social_id), "name"},
                             {request.timestamp, "nonce"},
                             {call.requester_id(), "owner_id"},
                             {request.room_type, "type"}};
    if (!request.category.empty())
        values.push_back({std::string_view(request.category), "category"});
    if (request.channel_id != 0)
        values.push_back({request.channel_id, "channel_id"});
    if (!request.description.empty())
        values.push_back({room_text(request.description, request.social_id), "description"});
    if (!request.glyph.empty())
        values.push_back({std::string_view(request.glyph), "glyph"});
    if (call.state.stored) {
        values.push_back({sql_variant(std::string_view(request.image_hash), true), "image_hash"});
        values.push_back({request.image_height, "image_height"});
        values.push_back({request.image_size, "image_size"});
        values.push_back({request.image_width, "image_width"});
    }
    if (request.rank != 0)
        values.push_back({request.rank, "rank"});
    if (request.social_id != 0)
        values.push_back({request.social_id, "social_id"});

    const std::uint64_t id = sql_insert_or_touch_returning(&connection, "room", "id", values);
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
