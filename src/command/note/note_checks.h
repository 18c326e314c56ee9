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
#include <memory>
#include <string>

namespace tav {

// A note's text may exceed the caller's message size by this much (its framing).
inline constexpr std::uint64_t note_text_slack_bytes = 28;
// A note is read with the records of all its files, so that one answer holds it: at most
// this many files, and a category or glyph of at most this many bytes.
inline constexpr std::uint64_t max_note_files = 16;
inline constexpr std::uint64_t max_note_label_bytes = 256;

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

// 3 unless the caller owns the note (an id that names no note included).
verdict require_note_owner(command_call& call, std::uint64_t note_id);
// Stores the picture whole (nothing for an empty one) and holds it with `claim`: 4 when the
// digest is not the bytes', 2 when it cannot be stored, 0 otherwise.
data_status store_note_picture(command_call& call, const std::string& bytes, const std::string& digest,
                               file_write_claim& claim);

} // namespace tav
