// A post is known by its author's nonce (the timestamp of the request that made it). Sent
// again after its answer was lost, the same post is answered with the id it got and stored
// once; another post that reuses the nonce is refused with 2 and stores nothing, so that its
// client stamps it anew. A posting command asks in `check`, before anything that may have
// changed since is checked again, and once more in `apply`, on the server strand, where no
// other post of the author runs between that test and the insert.
#pragma once

#include "command/command_frame.h"
#include "message/data_status.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace tav {

class command_call;
struct posted_text;

// What the author stored under the nonce.
struct earlier_post
{
    // 0 when nothing.
    std::uint64_t id = 0;
    bool same = false;
};

// From `check`: nothing earlier goes on; the same post is answered at once with its id
// (written to `answered_id`); another post is refused with 2.
verdict repeat_verdict(const earlier_post& earlier, std::uint64_t& answered_id);
// From `apply`: false when nothing is earlier. Otherwise the change ends here and writes no
// row: the same post is answered with its id, another with 2.
bool ends_at_repeat(command_call& call, const earlier_post& earlier, std::uint64_t& answered_id, data_status& status);

// A text post is the same when it carries the same text and as many attachments, and quotes
// the same text. A quote removed since leaves the row quoting nothing: the request's quote
// is still that one when `quote_gone` says that it names no text any more.
bool same_text_post(const posted_text& stored, std::string_view text, std::uint64_t files, std::uint64_t quoted_id,
                    const std::function<bool()>& quote_gone);

} // namespace tav
