// What the note commands share: notes are private, so every command but create tests that
// the caller owns the note (the admin flag does not stand in for it); a note's picture is
// stored whole through the content store before its row names it; and a note stays small
// enough to be read whole in one answer. Any thread; the owner test uses the call's lease
// and throws what the database throws.
#pragma once

#include "command/command_frame.h"
#include "core/file_write_claim.h"
#include "message/data_status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tav {

class data_response;
class sql_connection;

// A note's text may exceed the caller's message size by this much (its framing).
inline constexpr std::uint64_t note_text_slack_bytes = 28;
// A note is read with the records of all its files, so that one answer holds it: at most
// this many files, and a category or glyph of at most this many bytes.
inline constexpr std::uint64_t max_note_files = 16;
inline constexpr std::uint64_t max_note_label_bytes = 256;

// The notes overview lists all of an owner's notes with their files in one answer, and a new
// device learns its notes from it alone: what they weigh there stays within this bound. A
// note made or edited, or a file attached, that would take them past it is refused with 7.
inline constexpr std::uint64_t note_overview_limit_bytes = 1'040'000;

// The fields a note's creation or edit writes, by whether it writes them; the text is
// written with its signature.
struct note_writes
{
    const std::string* text = nullptr;
    const std::string* signature = nullptr;
    const std::string* cipher_text = nullptr;
    const std::string* category = nullptr;
    const std::string* glyph = nullptr;
};

// 7 for what would make the note too large to read: a text over its limit (that of any
// text, with the note's slack), a cipher text over max_text_bytes, a signature longer than
// any the server verifies, or a category or glyph over max_note_label_bytes. Else 0.
data_status check_note_writes(command_call& call, const note_writes& writes);

// Runs `write`, a change of the caller's notes on the server strand that answers whether it
// wrote, on the change's connection, and keeps it only while the caller's notes stay within
// note_overview_limit_bytes; else undoes it and refuses it with 7. Weighed beside the write,
// so that changes from several connections of the owner at once hold to the bound too; a
// change that adds no weight is kept whatever the notes weigh. True when kept.
bool keep_within_note_bound(command_call& call, data_response& response, const char* command_name,
                            sql_connection& connection, const std::function<bool()>& write);
// 7 when `added` bytes more would take the caller's notes past note_overview_limit_bytes, else
// 0: for an upload, before any byte is asked for.
data_status check_note_room(command_call& call, std::uint64_t added);

// 3 unless the caller owns the note (an id that names no note included).
verdict require_note_owner(command_call& call, std::uint64_t note_id);
// Stores the picture whole (nothing for an empty one) and holds it with `claim`: 4 when the
// digest is not the bytes', 2 when it cannot be stored, 0 otherwise.
data_status store_note_picture(command_call& call, const std::string& bytes, const std::string& digest,
                               file_write_claim& claim);

} // namespace tav
