// What the note commands share: notes are private, so every command but create tests that
// the caller owns the note (the admin flag does not stand in for it), and a note's picture
// is stored whole through the content store before its row names it. Any thread; the owner
// test uses the call's lease and throws what the database throws.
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

// 3 unless the caller owns the note (an id that names no note included).
verdict require_note_owner(command_call& call, std::uint64_t note_id);
// Stores the picture whole (nothing for an empty one) and holds it with `claim`: 4 when the
// digest is not the bytes', 2 when it cannot be stored, 0 otherwise.
data_status store_note_picture(command_call& call, const std::string& bytes, const std::string& digest,
                               file_write_claim& claim);

} // namespace tav
