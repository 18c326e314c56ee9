// Posts a server text. A request with a text id is answered at once with it. The timestamp
// is the post's nonce: the same post sent again gets its text's id and stores nothing,
// another post under that nonce is refused with 2. With attachments the connection is taken
// over: a first answer with text id 0, the attachment exchange, then the text, its mentions
// and its attachment rows in one transaction and the final answer with the new id. Needs
// permission bit 19 or the admin flag. Key material past its bound (record_bounds.h) is
// refused with 7, as a text past its limit.
#pragma once

#include "command/command_frame.h"
#include "command/attachment_exchange.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_add_text_file_request;
class server_add_text_file_response;
class server_add_text_request;
class server_add_text_response;

// The upload limit read by the checks, the text this post repeats, and the attachments the
// exchange accepted, whose claims keep their files until the text's rows are committed.
struct server_add_text_state
{
    std::uint64_t upload_limit = 0;
    // The text this post repeats, when its attachments are still to be compared.
    std::uint64_t repeat_of = 0;
    std::shared_ptr<accepted_attachments<server_add_text_file_request>> accepted =
        std::make_shared<accepted_attachments<server_add_text_file_request>>();
};

class server_add_text_command final
    : public command_frame<server_add_text_command, server_add_text_request, server_add_text_response,
                           server_add_text_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};
    using post_attachments = attachment_exchange<server_add_text_file_request, server_add_text_file_response>;

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    bool attachment_belongs(context& call, const server_add_text_file_request& header) const;
};

} // namespace tav
