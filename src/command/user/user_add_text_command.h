// Posts a direct text to another user (never to the sender): two copies, one per participant,
// each with its own key material and mentions, naming each other; the sender's copy is marked
// sent and the sender's read marker moves to it. A request with a text id is answered at once
// with it. The timestamp is the post's nonce toward that user: the same post sent again gets
// its copy's id and stores nothing, before its content and quote are checked again; another
// post under that nonce is refused with 2. A quote must be the sender's own copy in this
// conversation (8 otherwise, also when it goes before the copies are written): the receiver's
// copy quotes its partner. With attachments the connection is taken over: a first answer with
// text id 0, the attachment exchange, then the copies and two attachment rows per file in one
// transaction and the final answer with the sender's copy id. Needs permission bit 2 or the
// admin flag. After the commit both users' devices hear of it and the receiver's push is
// asked for.
#pragma once

#include "command/attachment_exchange.h"
#include "command/command_frame.h"

#include <cstdint>
#include <memory>

namespace tav {

class user_add_text_file_request;
class user_add_text_file_response;
class user_add_text_request;
class user_add_text_response;

// The upload limit read by the checks, the text this post repeats, the receiver's copy once
// stored, and the attachments the exchange accepted, whose claims keep their files until the
// text's rows are committed.
struct user_add_text_state
{
    std::uint64_t upload_limit = 0;
    // The text this post repeats, when its attachments are still to be compared.
    std::uint64_t repeat_of = 0;
    // The receiver's copy, once stored.
    std::uint64_t peer_text_id = 0;
    std::shared_ptr<accepted_attachments<user_add_text_file_request>> accepted =
        std::make_shared<accepted_attachments<user_add_text_file_request>>();
};

class user_add_text_command final
    : public command_frame<user_add_text_command, user_add_text_request, user_add_text_response,
                           user_add_text_state>
{
public:
    static constexpr command_settings settings{
        .work = command_work::change, .transaction = true, .attachment_header = "user_add_text_file_request"};
    using post_attachments = attachment_exchange<user_add_text_file_request, user_add_text_file_response>;

    // In order: an answer for a text id; 3; 14 for a receiver hash of nobody, 8 for a receiver
    // id of nobody or for the sender itself; an answer for a repeat, 2 for another post under
    // its nonce; 7, 7, 12, 9 (a null mention); 7 for key material past its bound; 8 for a quote
    // that is not the sender's copy here.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    // The push to the receiver, once per stored text.
    void after(context& call) const;
    bool attachment_belongs(context& call, const user_add_text_file_request& header) const;
};

} // namespace tav
