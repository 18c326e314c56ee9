/*
 * Stores a text with its mentions and attachments. The checks settle repeats and bounds and leave
 * the upload limit, or the text being repeated, in the call's state; the attachment exchange fills
 * the accepted files there; the change then searches for a repeat once more and writes the text's
 * row before those of its files, which need its id. One set of row builders serves both the
 * inserts and the comparisons with stored rows, so the two can't drift apart.
 */
#include "command/server/server_add_text_command.h"

#include "command/command_frame.ipp"
#include "command/attachment_exchange.ipp"
#include "command/first_refusal.h"
#include "command/record_bounds.h"
#include "command/repeat_post.h"
#include "command/text_checks.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/table/server_text_table.h"
#include "db/table/user_table.h"
#include "message/server/server_add_text_file_request.h"
#include "message/server/server_add_text_file_response.h"
#include "message/server/server_add_text_request.h"
#include "message/server/server_fieldless_messages.h"
#include "server/user_component.h"

namespace tav {

namespace {

// Used for the insert and for the search by nonce alike: a field added here is both stored and
// compared. The search has no time of its own to offer and passes 0 as `now`.
server_text_values text_values(const server_add_text_request& request, std::uint64_t owner, std::uint64_t now)
{
    return {.created = now,
            .nonce = request.timestamp,
            .owner_id = owner,
            .user_id = request.user_id,
            .cipher_key = request.cipher_key,
            .cipher_text = request.cipher_text,
            .text = request.text,
            .signature = request.signature};
}

// Owner, text and user are taken from the post and its caller, not from the file's header, so a
// file's row agrees with its text's row on them.
server_text_file_values attachment_values(const server_add_text_request& request,
                                          const server_add_text_file_request& file, std::uint64_t owner,
                                          std::uint64_t text_id, std::uint64_t now)
{
    return attachment_row(file, server_text_file_values{.created = now,
                                                        .owner_id = owner,
                                                        .text_id = text_id,
                                                        .user_id = request.user_id,
                                                        .cipher_key = file.cipher_key});
}

// Whether the text `text_id` holds this file at position `index`. The creation time is passed as
// 0, since a repeat can't know when the first post was stored.
bool attachment_stored(sql_connection& connection, const server_add_text_request& request, std::uint64_t owner,
                       std::uint64_t text_id, std::uint64_t index, const server_add_text_file_request& file)
{
    return server_text_file_holds(&connection, index, attachment_values(request, file, owner, text_id, 0));
}

// The owner's text under the request's nonce; with the attachments accepted, compared with
// each of them.
earlier_post earlier_text(sql_connection& connection, const server_add_text_request& request, std::uint64_t owner,
                          const accepted_attachments<server_add_text_file_request>* accepted = nullptr)
{
    // Without `accepted`, as in the checks, no attachment has arrived yet and there is none to
    // compare; the change passes the list, so a post with the same text but other files can be
    // told apart.
    return same_text_post(
        connection, server_text_find_nonce(&connection, text_values(request, owner, 0), request.mentions), request,
        owner, [] { return false; }, accepted, attachment_stored);
}

} // namespace

verdict server_add_text_command::check(context& call) const
{
    const auto& request = *call.request;
    if (request.text_id != 0) {
        call.response->text_id = request.text_id;
        return verdict::answer();
    }
    if (const auto refused = verdict::require(call.allowed(permissions::note_and_server_text)); refused.refused())
        return refused;
    // The text's row and its files' rows name the user.
    if (request.user_id != 0 && !user_exists(&call.connection(), request.user_id))
        return verdict::refuse(data_status::invalid_object);
    // Before any check of what may have changed since (a lower limit).
    if (const auto earlier = earlier_text(call.connection(), request, call.requester_id()); earlier.id != 0)
        return repeat_verdict(earlier, request.files, call.response->text_id, call.state.repeat_of);
    if (const data_status refused = first_refusal(
            [&] { return check_new_text(call, request.text, request.signature, request.files, request.mentions); },
            [&] { return check_key_material(request.cipher_key); },
            [&] { return check_key_material(request.cipher_text); });
        refused != data_status::none)
        return verdict::refuse(refused);
    // A repeat has returned above, so the limit is read for a new post alone; otherwise it stays
    // 0.
    call.state.upload_limit = private_upload_limit(call);
    return verdict::proceed();
}

void server_add_text_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    const std::uint64_t owner = call.requester_id();
    // The same post may have been stored by another call while this one was exchanging its
    // attachments, so the answer found by the checks is not relied on here.
    const earlier_post earlier = earlier_text(connection, request, owner, call.state.accepted.get());
    if (ends_change(call, repeat_in_change(earlier, call.response->text_id, call.state.repeat_of)))
        return;
    // Read once for the text and its files: a text stored at 5000 with two attachments gives three
    // rows created at 5000.
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    const std::uint64_t id = server_text_insert(&connection, text_values(request, owner, now), request.mentions);
    call.set_changed(id != 0);
    // Without a text there is nothing for the file rows to name. The response keeps text id 0,
    // which `notify` reads as nothing to tell.
    if (id == 0)
        return;
    request.text_id = id;
    call.response->text_id = id;
    for (const auto& accepted : *call.state.accepted) {
        auto& file = *accepted.header;
        file.text_id = id;
        file.text_file_id = server_text_file_insert(&connection, attachment_values(request, file, owner, id, now));
    }
}

// Uses the same comparison as the change's own search, so a file is judged by one rule during the
// exchange and on the strand.
bool server_add_text_command::attachment_belongs(context& call, const server_add_text_file_request& header) const
{
    return repeat_attachment_belongs(call, header, attachment_stored);
}

notice server_add_text_command::notify(context& call) const
{
    if (call.response->text_id == 0)
        return {};
    return notice::requester_devices(std::make_shared<server_add_text_notify>(call.request));
}

template class command_frame<server_add_text_command, server_add_text_request, server_add_text_response,
                             server_add_text_state>;

} // namespace tav
