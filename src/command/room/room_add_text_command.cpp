/*
 * Posts a text to a room, carrying what the steps learn in the request and in call.state. The
 * check looks for an earlier post under the same nonce, validates the new one and notes its upload
 * limit. Apply repeats the lookup with the attachments at hand, then writes the text, the poster's
 * read marker and the attachment rows, in that order because the later rows need the text's id.
 * The notice and the push both work from the request that apply has completed.
 */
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

// These values serve both the insert and the nonce lookup, so a repeat is looked up with the same
// fields that were stored. The lookup has no creation time to give and passes 0; apply passes the
// clock's milliseconds.
room_text_values text_values(const room_add_text_request& request, std::uint64_t owner, std::uint64_t now)
{
    return {.anonymous = request.anonymous(),
            .urgent = request.urgent(),
            .created = now,
            .nonce = request.timestamp,
            .owner_id = owner,
            .room_id = request.room_id,
            .quoted_id = request.quoted_id,
            .social_id = request.social_id,
            .text = request.text,
            .signature = request.signature};
}

room_text_file_values attachment_values(const room_add_text_request& request, const room_add_text_file_request& file,
                                        std::uint64_t owner, std::uint64_t text_id, std::uint64_t now)
{
    // The nonce is the timestamp of the text's request, so all files of one post share it, while
    // social_id comes from the file's own header.
    return attachment_row(file, room_text_file_values{.created = now,
                                                      .nonce = request.timestamp,
                                                      .owner_id = owner,
                                                      .room_id = request.room_id,
                                                      .text_id = text_id,
                                                      .social_id = file.social_id});
}

// Tells whether the file at this index of the stored text matches the header. The creation time is
// passed as 0, since the sender of a repeat cannot know it.
bool attachment_stored(sql_connection& connection, const room_add_text_request& request, std::uint64_t owner,
                       std::uint64_t text_id, std::uint64_t index, const room_add_text_file_request& file)
{
    return room_text_file_holds(&connection, index, attachment_values(request, file, owner, text_id, 0));
}

// The poster's text of the room under the request's nonce; with the attachments accepted,
// compared with each of them.
earlier_post earlier_text(sql_connection& connection, const room_add_text_request& request, std::uint64_t owner,
                          const accepted_attachments<room_add_text_file_request>* accepted = nullptr)
{
    // The check calls this without an accepted list, as no attachment has come by then; apply
    // passes the list. The test for a vanished quote is a lambda, so its query runs only if the
    // comparison asks for it.
    return same_text_post(
        connection, room_text_find_nonce(&connection, text_values(request, owner, 0), request.mentions), request,
        owner, [&] { return !room_text_exists(&connection, request.quoted_id, request.room_id); }, accepted,
        attachment_stored);
}

} // namespace

verdict room_add_text_command::check(context& call) const
{
    const auto& request = *call.request;
    // An id already given is the client's own: nothing to store.
    if (request.text_id != 0)
        return verdict::answer();
    // Given as lambdas so that a later test need not run once an earlier one refuses. The room's
    // existence is asked last, after access and permission.
    if (const verdict refused = first_refusal([&] { return room_access(call); },
                                              [&] { return verdict::require(call.allowed(permissions::room_text)); },
                                              [&] { return require_room(call, request.room_id); });
        refused.refused())
        return refused;
    // Before any check of what may have changed since (its quote removed, a lower limit).
    if (const auto earlier = earlier_text(call.connection(), request, call.requester_id()); earlier.id != 0)
        return repeat_verdict(earlier, request.files, call.response->text_id, call.state.repeat_of);
    if (const data_status refused = check_new_text(call, request.text, request.signature, request.files,
                                                    request.mentions, room_text_limit_slack_bytes);
        refused != data_status::none)
        return verdict::refuse(refused);
    // Only a text of the same room may be quoted: readers of this room must not see another's.
    if (request.quoted_id != 0 && !room_text_exists(&call.connection(), request.quoted_id, request.room_id))
        return verdict::refuse(data_status::invalid_object);
    // A request with a social id gets the private limit, any other the public one. It is kept in
    // the state for the attachments that follow.
    call.state.upload_limit = request.has_social_id() ? private_upload_limit(call) : public_upload_limit(call);
    return verdict::proceed();
}

void room_add_text_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    const std::uint64_t owner = call.requester_id();
    // The same post may have been written on another connection since the check. This lookup also
    // has the accepted attachments to compare, and repeat_of carries over a repeat that the check
    // could not settle without them.
    const earlier_post earlier = earlier_text(connection, request, owner, call.state.accepted.get());
    if (ends_change(call, repeat_in_change(earlier, call.response->text_id, call.state.repeat_of)))
        return;
    // Asked again where the rows are written: the room or the quoted text may have gone while
    // the attachments came.
    if (!room_exists(&connection, request.room_id) ||
        (request.quoted_id != 0 && !room_text_exists(&connection, request.quoted_id, request.room_id)))
        return refuse_change(call, verdict::exists(false));
    // Read once, so the text and its attachment rows carry the same creation time.
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    const std::uint64_t id = room_text_insert(&connection, text_values(request, owner, now), request.mentions);
    // A failed insert gives 0 and counts as no change: no marker or attachment row is written, and
    // nothing is pushed afterwards.
    call.set_changed(id != 0);
    if (id == 0)
        return;
    // The poster's own text counts as read, so their marker moves up to it.
    user_room_state_upsert_last_read_id(&connection, owner, request.room_id, id);
    // The list starts out empty rather than null, so a post without files simply adds no rows
    // here.
    for (const auto& accepted : *call.state.accepted)
        room_text_file_insert(&connection, attachment_values(request, *accepted.header, owner, id, now));
    // The check lets only a request with text id 0 through, so without this the notice and the
    // push would carry 0.
    request.text_id = id;
    call.response->text_id = id;
}

// Uses the same comparison as the nonce lookup, so both agree on what counts as the same
// attachment.
bool room_add_text_command::attachment_belongs(context& call, const room_add_text_file_request& header) const
{
    return repeat_attachment_belongs(call, header, attachment_stored);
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
