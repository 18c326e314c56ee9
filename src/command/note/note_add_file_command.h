// Attaches one file to one of the caller's notes: the request announces it, the answer asks
// for the bytes the store still misses (none when it holds the file whole), the bytes are
// received and verified by the attachment exchange, and the row is written on the server
// strand before the final answer with the new file id. A request with a file id is
// answered at once with it; one whose note, timestamp (its nonce) and digest match an
// earlier row gets that row's id and stores nothing, and one whose note and timestamp match
// a row of another digest is refused with 2 before any byte is asked for, as is a file past
// the note's max_note_files, or one whose record would take the caller's notes past
// note_overview_limit_bytes, with 7 (both asked again before the row is written). The note and
// the timestamp are asked again before the row is written too: a note removed while the bytes
// came is answered 8 and its content goes unless another row names it. Needs permission
// bit 19 or the admin flag, and the note must be the caller's own (the admin flag does not
// pass that); the upload is limited to the caller's file size + 28 (administrators have no
// limit).
#pragma once

#include "command/attachment_exchange.h"
#include "command/command_frame.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_add_file_request;
class note_add_file_response;

// The upload limit read by the checks, and the accepted file whose claims keep it until its
// row is committed.
struct note_add_file_state
{
    std::uint64_t upload_limit = 0;
    std::shared_ptr<accepted_attachments<note_add_file_request>> accepted =
        std::make_shared<accepted_attachments<note_add_file_request>>();
};

class note_add_file_command final
    : public command_frame<note_add_file_command, note_add_file_request, note_add_file_response,
                           note_add_file_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change};
    using post_attachments = attachment_exchange<note_add_file_request, note_add_file_response>;

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
