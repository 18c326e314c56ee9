// A post is known by its author's nonce (the timestamp of the request that made it). Sent
// again after its answer was lost, the same post is answered with the id it got and stored
// once; another post that reuses the nonce is refused with 2 and stores nothing, so that its
// client stamps it anew. The same post is the one whose every stored field is this request's:
// its row, a text's mentions and each of its attachments (their headers are compared where
// they are read, before a byte of them is asked for; a true repeat sends none, as its caller
// holds the content). A row the caller did not send is never its post. A posting command asks
// in `check`, before anything that may have changed since is checked again, and once more in
// `apply`, on the server strand, where no other post of the author runs between that test and
// the insert.
#pragma once

#include "command/attachment_exchange.h"
#include "command/command_frame.h"
#include "db/table/posted_text.h"
#include "message/data_status.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tav {

class command_call;
class sql_connection;

// What the author stored under the nonce (id 0 when nothing), and whether it is this post.
using earlier_post = posted_row;

// From `check`, for a post of one row: nothing earlier goes on; the same post is answered at
// once with its id (written to `answered_id`); another post is refused with 2.
verdict repeat_verdict(const earlier_post& earlier, std::uint64_t& answered_id);
// From `check`, for a text that announces `files` attachments: as above without any. With
// attachments the same text goes on to their exchange with `repeat_of` set to the earlier id,
// past the checks of what may have changed since (a lower limit, its quote removed): each
// header must be the attachment stored at its place (attachment_belongs), and `apply` compares
// the whole post again.
verdict repeat_verdict(const earlier_post& earlier, std::uint32_t files, std::uint64_t& answered_id,
                       std::uint64_t& repeat_of);
// From `apply`, for the frame's `ends_change`: proceed when nothing is earlier and the post is
// no repeat. Otherwise the change ends there and writes no row: the same post is answered with
// its id, another is refused with 2 as a client's conflict, and so is a repeat whose earlier
// post went meanwhile (the checks it passed by were never run).
verdict repeat_in_change(const earlier_post& earlier, std::uint64_t& answered_id, std::uint64_t repeat_of = 0);

// The text under the nonce, and whether it is this post: every column and mention as stored
// (posted_text), the same quote, as many attachments as `files`, and, given
// `attachment_same`, each of them the one at its place. A quote removed since leaves the row
// quoting nothing, marked as having quoted a text: the request's quote is still that one when
// `quote_gone` says that it names no text any more; a row that never quoted is another post
// than a request that quotes.
earlier_post same_text_post(const std::optional<posted_text>& stored, std::uint64_t quoted_id,
                            const std::function<bool()>& quote_gone, std::uint64_t files,
                            const std::function<bool(std::uint64_t index)>& attachment_same = {});

// A text command's own comparison: whether the header is the attachment stored at that place
// of the poster's text `text_id`.
template <class Request, class Header>
using attachment_compare = bool (*)(sql_connection& connection, const Request& request, std::uint64_t owner,
                                    std::uint64_t text_id, std::uint64_t index, const Header& header);

// The text under the request's nonce as same_text_post tells it, for the request's quote (none
// where the area quotes nothing) and attachments; with those accepted, each compared at its
// place.
template <class Request, class Header>
earlier_post same_text_post(sql_connection& connection, const std::optional<posted_text>& stored,
                            const Request& request, std::uint64_t owner, const std::function<bool()>& quote_gone,
                            const accepted_attachments<Header>* accepted, attachment_compare<Request, Header> compare)
{
    std::function<bool(std::uint64_t)> attachment_same;
    if (accepted && stored)
        attachment_same = [&](std::uint64_t index) {
            return compare(connection, request, owner, stored->id, index, *(*accepted)[index].header);
        };
    std::uint64_t quoted_id = 0;
    if constexpr (requires { request.quoted_id; })
        quoted_id = request.quoted_id;
    return same_text_post(stored, quoted_id, quote_gone, request.files, attachment_same);
}

// Runs `ask` on a connection leased for it.
bool on_own_lease(const std::function<bool(sql_connection&)>& ask);
// Whether the store holds the digest's file whole at the length an upload announces.
bool stored_whole(const command_call& call, std::string_view digest, std::uint64_t upload_size);

// A text command's `attachment_belongs`: every header of a post that repeats nothing; for a
// repeat (the state's `repeat_of`), only the attachment stored at the header's place, whose
// file its caller holds at the announced length: a repeat is asked for no byte, and so meets
// no upload limit.
template <class Context, class Header>
bool repeat_attachment_belongs(Context& call, const Header& header,
                               attachment_compare<std::remove_cvref_t<decltype(*call.request)>, Header> compare)
{
    if (call.state.repeat_of == 0)
        return true;
    return on_own_lease([&](sql_connection& connection) {
               return compare(connection, *call.request, call.requester_id(), call.state.repeat_of,
                              call.state.accepted->size(), header);
           }) &&
           stored_whole(call, header.hash, header.upload_size);
}

} // namespace tav
