// Stores a file in a room, at its top level or in one of its folders, through the content
// store: the request announces the file, the answer asks for the bytes not yet stored (none
// when the content is stored whole), and the final answer carries the file's id. A name
// taken in that folder by the same content answers that file at once; by other content it
// is replaced in place (its id and name kept), which for another user's file needs what
// editing it needs, and the content it named goes unless another row names it. A repeated
// request is answered by that rule (its folder, name and digest), before the size limit; a
// row the table's key would refuse (a timestamp another file of the caller holds in that
// folder) is refused with 2 before any byte is asked for. Needs bit 4;
// a folder not of the room is refused with 8 and a name trimmed to nothing with 9, before
// any byte is stored. The room, the folder and the key are asked again on the server strand
// where the row is written: a room or folder removed while the bytes came is answered 8; the
// caller's file of that name and content written under the key meanwhile (the same upload on
// another connection) answers that file; the key taken otherwise meanwhile is 2; and the
// received content goes unless another row names it.
#pragma once

#include "command/attachment_exchange.h"
#include "command/command_frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class room_add_file_request;
class room_add_file_response;

struct room_add_file_state
{
    // The file replaced in place; 0 for a new one.
    std::uint64_t replaced = 0;
    // What the replaced row named before (its file and preview), freed once it names the new.
    std::vector<std::string> replaced_digests;
    // The accepted content, whose claim keeps it until the row naming it is committed.
    std::shared_ptr<accepted_attachments<room_add_file_request>> accepted =
        std::make_shared<accepted_attachments<room_add_file_request>>();
};

class room_add_file_command final
    : public command_frame<room_add_file_command, room_add_file_request, room_add_file_response, room_add_file_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change};
    using post_attachments = attachment_exchange<room_add_file_request, room_add_file_response>;

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
