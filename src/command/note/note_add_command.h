// Creates a note of the caller. A request with a note id is answered at once with it. The
// timestamp is the note's nonce: the same note (name, text and cipher text) sent again gets
// its id and stores nothing, another note under that nonce is refused with 2.
// Needs permission bit 19 or the admin flag; the text is limited to the caller's message
// size + 28 (administrators have no limit, but no text passes max_text_bytes), a signature
// must verify over it, and the other bounds of note_checks.h hold (7 past one, the caller's
// notes together within note_overview_limit_bytes, weighed beside the write). The picture
// is verified and stored before the row is written, on the server strand.
#pragma once

#include "command/command_frame.h"
#include "core/file_write_claim.h"

#include <string>

namespace tav {

class note_add_request;
class note_add_response;

struct note_picture_state
{
    // Held until the row naming the stored picture is written.
    file_write_claim claim;
    // The picture the row named before, when an edit replaced or cleared it.
    std::string replaced;
};

class note_add_command final
    : public command_frame<note_add_command, note_add_request, note_add_response, note_picture_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
