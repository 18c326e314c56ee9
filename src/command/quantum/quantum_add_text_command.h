// Posts a text to a quantum. A request with a text id is answered at once with it. The
// timestamp is the post's nonce in that quantum: the same post sent again gets its text's id
// and stores nothing, another post under that nonce is refused with 2. With
// attachments the connection is taken over: a first answer with text id 0, the attachment
// exchange, then the text, its mentions and attachment rows in one transaction (always one)
// and the final answer with the new id. The quantum is refreshed in the checks, after each
// accepted attachment and in the insert's transaction, so a long upload cannot let the sweep
// end it under the post (one the sweep ended meanwhile is made again by the insert); the
// poster's membership, where it has one, is refreshed with it after each attachment and in
// the insert. A quote must be a text of that quantum (8 otherwise, also when it goes before
// the text is written). Tells every member. Posting makes no membership.
#pragma once

#include "command/attachment_exchange.h"
#include "command/quantum/quantum_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tav {

class quantum_add_text_file_request;
class quantum_add_text_file_response;
class quantum_add_text_request;
class quantum_add_text_response;

// The upload limit read by the checks, the text this post repeats, and the attachments the
// exchange accepted, whose claims keep their files until the text's rows are committed.
struct quantum_add_text_state
{
    std::uint64_t upload_limit = 0;
    // The text this post repeats, when its attachments are still to be compared.
    std::uint64_t repeat_of = 0;
    std::shared_ptr<accepted_attachments<quantum_add_text_file_request>> accepted =
        std::make_shared<accepted_attachments<quantum_add_text_file_request>>();
};

class quantum_add_text_command final
    : public command_frame<quantum_add_text_command, quantum_add_text_request, quantum_add_text_response,
                           quantum_add_text_state>
{
public:
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::quantum, .transaction = true};
    using post_attachments = attachment_exchange<quantum_add_text_file_request, quantum_add_text_file_response>;

    verdict check(context& call) const;
    // Refreshes the quantum and the poster's membership: an upload may outlast the expiry, and
    // the poster can send nothing else meanwhile.
    void attachment_accepted(context& call) const;
    bool attachment_belongs(context& call, const quantum_add_text_file_request& header) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
