#include "command/room/room_add_text_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "command/repeat_post.h"
#include "command/room/room_command.h"
#include "command/room/room_text_push.h"
#include "command/text_checks.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/table/room_table.h"
#include "db/table/room_text_file_table.h"
#include "db/table/room_text_table.h"
#include "db/table/user_state_table.h"
#include "message/room/room_add_text_file_request.h"
#include "message/room/room_add_text_file_response.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "server/user_component.h"

namespace tav {

namespace {

// The poster's text of the room under the request's nonce.
earlier_post earlier_text(sql_connection& connection, const room_add_text_request& request, std::uint64_t owner)
{
    const auto stored = room_text_find_nonce(&connection, request.room_id, owner, request.timestamp);
    if (!stored)
        return {};
    return {stored->id, same_text_post(*stored, request.text, request.files, request.quoted_id, [&] {
                return !room_text_exists(&connection, request.quoted_id, request.room_id);
            })};
}

} // namespace

verdict room_add_text_command::check(context& call) const
{
    const auto& request = *call.request;
    // An id already given is the client's own: nothing to store.
    if (request.text_id != 0)
        return verdict::answer();
    if (const verdict refused = first_refusal([&] { return room_access(call); },
                                              [&] { return verdict::require(call.allowed(permissions::room_text)); },
                                              [&] { return require_room(call, request.room_id); });
        refused.refused())
        return refused;
    // Before any check of what may have changed since (its quote removed, a lower limit).
    if (const auto earlier = earlier_text(call.connection(), request, call.requester_id()); earlier.id != 0)
        return repeat_verdict(earlier, call.response->text_id);
    if (const data_status refused = check_new_text(call, request.text, request.signature, request.files,
                                                    request.mentions, room_text_limit_slack_bytes);
        refused != data_status::none)
        return verdict::refuse(refused);
    // Only a text of the same room may be quoted: readers of this room must not see another's.
    if (request.quoted_id != 0 && !room_text_exists(&call.connection(), request.quoted_id, request.room_id))
        return verdict::refuse(data_status::invalid_object);
    call.state.upload_limit = request.has_social_id() ? private_upload_limit(call) : public_upload_limit(call);
    return verdict::proceed();
}

void room_add_text_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    const std::uint64_t owner = call.requester_id();
    if (ends_at_repeat(call, earlier_text(connection, request, owner), call.response->text_id, call.response->status))
        return;
    // Asked again where the rows are written: the room or the quoted text may have gone while
    // the attachments came.
    if (!room_exists(&connection, request.room_id) ||
        (request.quoted_id != 0 && !room_text_exists(&connection, request.quoted_id, request.room_id)))
        return refuse_change(call, verdict::exists(false));
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    const std::uint64_t id = room_text_insert(&connection,
                                              {.anonymous = request.anonymous(),
                                               .urgent = request.urgent(),
                                               .created = now,
                                               .nonce = request.timestamp,
                                               .owner_id = owner,
                                               .room_id = request.room_id,
                                               .quoted_id = request.quoted_id,
                                               .social_id = request.social_id,
                                               .text = request.text,
                                               .signature = request.signature},
                                              request.mentions);
    call.set_changed(id != 0);
    if (id == 0)
        return;
    user_room_state_upsert_last_read_id(&connection, owner, request.room_id, id);
    for (const auto& accepted : *call.state.accepted) {
        const auto& file = *accepted.header;
        // Image columns only with the preview stored here: a bare digest could name any file.
        const bool image = !file.image.empty();
        room_text_file_insert(&connection, {.animation = file.animation(),
                                            .created = now,
                                            .nonce = request.timestamp,
                                            .owner_id = owner,
                                            .room_id = request.room_id,
                                            .text_id = id,
                                            .social_id = file.social_id,
                                            .size = file.size,
                                            .height = file.height,
                                            .width = file.width,
                                            .image_height = image ? file.image_height : 0,
                                            .image_size = image ? file.image_size : 0,
                                            .image_width = image ? file.image_width : 0,
                                            .hash = file.hash,
                                            .image_hash = image ? std::string_view(file.image_hash) : "",
                                            .name = file.name});
    }
    request.text_id = id;
    call.response->text_id = id;
}

notice room_add_text_command::notify(context& call) const
{
    return room_notice(std::make_shared<room_add_text_notify>(call.request), call.request->room_id);
}

void room_add_text_command::after(context& call) const
{
    if (call.changed())
        hand_room_text_to_push(call.user(), call.request);
}

template class command_frame<room_add_text_command, room_add_text_request, room_add_text_response, room_add_text_state>;

} // namespace tav
