/*
 * Edits a note in three steps that pass a picture through the call's state. The check bounds the
 * fields the mask names and stores a new picture under a claim; the change writes the row and
 * records the digest it displaced; the last step lets the claim go and removes the displaced file.
 * The old file must outlast the row's change, or the row could name a picture that is gone.
 */
#include "command/note/note_edit_command.h"

#include "command/command_frame.ipp"
#include "command/note/note_checks.h"
#include "core/clock.h"
#include "db/table/note_table.h"
#include "message/note/note_edit_request.h"
#include "message/note/note_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

verdict note_edit_command::check(context& call) const
{
    const auto& request = *call.request;
    if (const auto refused = require_note_owner(call, request.note_id); refused.refused())
        return refused;
    const auto written = [](bool edits, const std::string& field) { return edits ? &field : nullptr; };
    // A null pointer marks a field the edit does not write, and check_note_writes skips it, so an
    // oversized category sent without its mask bit is not refused here. The signature follows the
    // text's bit, having none of its own.
    const note_writes writes{.text = written(request.edit_text(), request.text),
                             .signature = written(request.edit_text(), request.signature),
                             .cipher_text = written(request.edit_cipher_text(), request.cipher_text),
                             .category = written(request.edit_category(), request.category),
                             .glyph = written(request.edit_glyph(), request.glyph)};
    if (const data_status limited = check_note_writes(call, writes); limited != data_status::none)
        return verdict::refuse(limited);
    if (!request.edit_image())
        return verdict::proceed();
    const data_status stored = store_note_picture(call, request.image, request.image_hash, call.state.claim);
    return stored == data_status::none ? verdict::proceed() : verdict::refuse(stored);
}

void note_edit_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Read on the strand, with the write: the state the edit replaces is the row's own.
    const std::string old_picture = request.edit_image() ? note_image_hash(&connection, request.note_id) : "";
    // An edit that leaves encryption alone takes the state from the row, so that new texts are
    // stored in the form the note already has.
    const bool encrypted =
        request.edit_encryption() ? request.encrypted() : note_is_ciphered_or_social(&connection, request.note_id);
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    bool changed = false;
    // Only growth past the bound is undone: notes already at 1,050,000 that an edit brings down to
    // 1,045,000 are kept, though still above 1,040,000.
    if (!keep_within_note_bound(call, *call.response, name, connection, [&] {
            changed = note_update_edit(&connection, request, encrypted, now) != 0;
            return changed;
        }))
        return;
    call.set_changed(changed);
    // An empty image means the picture is cleared, so its digest counts as empty whatever the
    // request's hash says. Sending the same picture again gives equal digests and keeps its file;
    // without a picture edit the old digest is empty, so nothing is marked for removal.
    const std::string new_picture = request.image.empty() ? std::string() : request.image_hash;
    if (call.changed() && old_picture != new_picture)
        call.state.replaced = old_picture;
}

notice note_edit_command::notify(context& call) const
{
    return notice::requester_devices(std::make_shared<note_edit_notify>(call.request));
}

void note_edit_command::after(context& call) const
{
    // The new picture's row is written: its file needs no claim any more.
    call.state.claim = {};
    if (!call.state.replaced.empty())
        remove_stored_file(call.state.replaced);
}

template class command_frame<note_edit_command, note_edit_request, note_edit_response, note_picture_state>;

} // namespace tav
