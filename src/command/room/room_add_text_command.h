// Posts a room text with its mentions, a quote of a text of the same room and attachments.
// A request with a text id is answered at once with its own ids. The timestamp is the post's
// nonce in the room: the same post sent again gets its text's id and stores nothing, another
// post under that nonce is refused with 2. With
// attachments the connection is taken over: a first answer with text id 0, the attachment
// exchange, then the text, its mentions, the poster's read marker and the attachment rows in
// one transaction and the final answer with the new id. A room or quote gone before the rows
// are written (while the attachments came) is answered 8. Needs room access and permission
// bit 0 (the admin flag passes both, but not the signature). The room's audience hears of
// the text, and the push seam gets it.
#pragma once

#include "command/attachment_exchange.h"
#include "command/command_frame.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_add_text_file_request;
class room_add_text_file_response;
class room_add_text_request;
class room_add_text_response;

// The upload limit read by the checks, the text this post repeats, and the attachments the
// exchange accepted, whose claims keep their files until the text's rows are committed.
struct room_add_text_state
{
    std::uint64_t upload_limit = 0;
    // The text this post repeats, when its attachments are still to be compared.
    std::uint64_t repeat_of = 0;
    std::shared_ptr<accepted_attachments<room_add_text_file_request>> accepted =
        std::make_shared<accepted_attachments<room_add_text_file_request>>();
};

class room_add_text_command final
    : public command_frame<room_add_text_command, room_add_text_request, room_add_text_response, room_add_text_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};
    using post_attachments = attachment_exchange<room_add_text_file_request, room_add_text_file_response>;

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
    bool attachment_belongs(context& call, const room_add_text_file_request& header) const;
};

} // namespace tav
