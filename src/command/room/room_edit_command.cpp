#include "command/room/room_edit_command.h"

#include "command/command_frame.ipp"
#include "core/clock.h"
#include "db/sql_read.h"
#include "db/table/room_table.h"
#include "message/room/room_edit_request.h"
#include "message/room/room_fieldless_messages.h"
#include "server/content_store.h"

namespace tav {

namespace {

// A cleared text column: NULL for an empty value.
sql_variant text_or_null(const std::string& value, bool blob = false)
{
    return value.empty() ? sql_variant(nullptr) : sql_variant(std::string_view(value), blob);
}

template <class Number>
sql_variant number_or_null(Number value)
{
    return value == 0 ? sql_variant(nullptr) : sql_variant(value);
}

} // namespace

sql_column_values room_edit_assignments(const room_edit_request& request, bool social, bool picture,
                                        std::uint64_t now)
{
    sql_column_values assignments{{now, "modified"}};
    if (request.has_category())
        assignments.push_back({text_or_null(request.category), "category"});
    if (request.has_color())
        assignments.push_back({request.color, "color"});
    if (request.has_description())
        assignments.push_back({text_or_null(request.description, social), "description"});
    if (request.has_glyph())
        assignments.push_back({text_or_null(request.glyph), "glyph"});
    if (request.has_image() && request.image.empty()) {
        for (const sql_name column : {sql_name("image_hash"), sql_name("image_height"), sql_name("image_size"),
                                      sql_name("image_width")})
            assignments.push_back({nullptr, column});
    } else if (request.has_image() && picture) {
        assignments.push_back({sql_variant(std::string_view(request.image_hash), true), "image_hash"});
        assignments.push_back({request.image_height, "image_height"});
        assignments.push_back({request.image_size, "image_size"});
        assignments.push_back({request.image_width, "image_width"});
    }
    if (request.has_name())
        assignments.push_back({sql_variant(std::string_view(request.name), social), "name"});
    if (request.has_rank())
        assignments.push_back({number_or_null(request.rank), "rank"});
    if (request.has_social_id())
        assignments.push_back({number_or_null(request.social_id), "social_id"});
    if (request.has_status())
        assignments.push_back({request.status, "status"});
    return assignments;
}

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
    const std::string before = select_string_by(&connection, "room", "image_hash", {request.room_id, "id"});
    const bool social = room_is_social(&connection, request.room_id);
    const auto assignments =
        room_edit_assignments(request, social, call.state.stored, static_cast<std::uint64_t>(system_milliseconds()));
    call.set_changed(sql_update_where(&connection, "room", assignments, {request.room_id, "id"}) != 0);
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
