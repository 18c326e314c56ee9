/*
 * Creates a note in two passes that share one nonce lookup. The check answers or refuses early and
 * stores the picture; the change then looks the nonce up again on its own connection, inserts the
 * row under the caller's weight bound and puts the new id in both the response and the request.
 * The picture's claim sits in the call's state, so it reaches from the check into the change.
 */
#include "command/note/note_add_command.h"

#include "command/command_frame.ipp"
#include "command/note/note_checks.h"
#include "command/repeat_post.h"
#include "command/text_checks.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/table/note_table.h"
#include "message/note/note_add_request.h"
#include "message/note/note_fieldless_messages.h"
#include "server/user_component.h"

namespace tav {

namespace {

// The owner's note under the request's nonce, and whether it is this request's note.
earlier_post earlier_note(sql_connection& connection, const note_add_request& request, std::uint64_t owner)
{
    // The last argument tells the lookup whether the request brings a picture, the same flag the
    // insert is given. No row found becomes a default earlier_post, which check tells apart by its
    // id of 0.
    return note_find_nonce(&connection, request, owner, !request.image.empty()).value_or(earlier_post{});
}

} // namespace

verdict note_add_command::check(context& call) const
{
    const auto& request = *call.request;
    if (request.note_id != 0)
        return verdict::answer();
    if (const auto refused = verdict::require(call.allowed(permissions::note_and_server_text)); refused.refused())
        return refused;
    // Before any check of what may have changed since (a lower limit).
    if (const auto earlier = earlier_note(call.connection(), request, call.requester_id()); earlier.id != 0)
        return repeat_verdict(earlier, call.response->note_id);
    // The signature stays null in the fields handed to check_note_writes, which therefore skips
    // its length; check_signature judges it against the text instead.
    if (const data_status refused =
            first_refusal([&] { return check_note_writes(call, {.text = &request.text,
                                                                .cipher_text = &request.cipher_text,
                                                                .category = &request.category,
                                                                .glyph = &request.glyph}); },
                          [&] { return check_signature(*call.user(), request.text, request.signature); });
        refused != data_status::none)
        return verdict::refuse(refused);
    // Last of the checks, so a request refused above leaves no picture in the store. An empty
    // picture returns none at once and leaves the claim untouched.
    const data_status stored = store_note_picture(call, request.image, request.image_hash, call.state.claim);
    return stored == data_status::none ? verdict::proceed() : verdict::refuse(stored);
}

void note_add_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    // Looked up again beside the insert, since the same nonce may have gained a row after check
    // ran.
    const earlier_post earlier = earlier_note(connection, request, call.requester_id());
    if (ends_change(call, repeat_in_change(earlier, call.response->note_id)))
        return;
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    std::uint64_t id = 0;
    // The lambda reports whether a row was written and leaves its id in the captured variable.
    // With notes weighing 1,039,000 before and 1,041,000 after, the bound of 1,040,000 is passed,
    // the insert is undone and the response gets no id.
    if (!keep_within_note_bound(call, *call.response, name, connection, [&] {
            id = note_insert(&connection, request, call.requester_id(), now, !request.image.empty());
            return id != 0;
        }))
        return;
    call.set_changed(id != 0);
    // The notice is built from this same request, so the id must be in it before notify runs.
    request.note_id = id;
    call.response->note_id = id;
}

notice note_add_command::notify(context& call) const
{
    return notice::requester_devices(std::make_shared<note_add_notify>(call.request));
}

template class command_frame<note_add_command, note_add_request, note_add_response, note_picture_state>;

} // namespace tav
