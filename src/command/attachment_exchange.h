// The attachment exchange a command runs when it takes its connection over (a command
// declares `post_attachments`, see command_frame.h): after an opening answer, one header per attachment, each
// checked (still valid once trimmed, the upload limit + 28, its name and key material within
// their bounds (record_bounds.h), a 64-byte digest, the command's own test where it has one,
// the preview stored whole) and answered
// with the bytes still to send; then those bytes, received into the store's partial; then a
// second answer once their digest matches; then the next header; after the last one the
// completion runs. The bytes are skipped only when the caller already holds the content (a
// row it owns names the digest, or a row of `room_id` does); everyone else sends them all,
// whatever the store holds. Whether the caller holds it is asked of every upload, and the
// store is looked at only for a holder, so the time of an answer does not tell what is
// stored either. An upload that waits longer than the step limit for the user's writer slot
// of the digest is refused with 2 and logged as a warning "Writer slot wait ran out in %s
// (%s)", within a bound like any refusal's. Written once, parameterised by the header and response classes (which carry hash,
// image, image_hash, upload_size and remaining); the limit and completion are the command's.
// A request may also announce one attachment itself (`announced`): the exchange then starts
// at its checks and leaves the answer after the bytes to the command.
//
// A refusal answers the header's response with its status, logs "%s in %s (%s)" and reads
// the next request; a failure the protocol cannot tell (a read error or step timeout, an
// unreadable or invalid header, a failed write, a disk failure, an exception) is logged and
// closes the connection, the lines of what the client causes within a bound (log_admit).
// Either way the completion does not run. Every step runs on the connection's strand, one
// read or write at a time; the exchange holds itself through its handlers. The session
// counts as busy for the sweep until the exchange ends.
#pragma once

#include "core/file_write_claim.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class command_call;

// One attachment whose file is stored whole, with the claims that keep its files until the
// row naming them is committed.
template <class Header>
struct accepted_attachment
{
    std::shared_ptr<Header> header;
    file_write_claim file;
    file_write_claim image;
};

template <class Header>
using accepted_attachments = std::vector<accepted_attachment<Header>>;

// The columns an attachment's row takes from its header, into `row` (the area's values of a
// text's attachment row, its place and owner already set). Image columns only with the
// preview stored here: a bare digest could name any file.
template <class Row, class Header>
Row attachment_row(const Header& file, Row row)
{
    const bool image = !file.image.empty();
    row.animation = file.animation();
    row.size = file.size;
    row.height = file.height;
    row.width = file.width;
    row.image_height = image ? file.image_height : 0;
    row.image_size = image ? file.image_size : 0;
    row.image_width = image ? file.image_width : 0;
    row.hash = file.hash;
    row.image_hash = image ? std::string_view(file.image_hash) : std::string_view();
    row.name = file.name;
    return row;
}

template <class Header, class Response>
struct attachment_exchange
{
    using header_type = Header;

    struct settings
    {
        // The caller, its connection and name; the refusal lines name `command_name`.
        std::shared_ptr<command_call> call;
        const char* command_name = "";
        // Names the header class in the line logged when a frame is not a valid header.
        const char* header_name = "header";
        // Written before the first header is read (the command's first answer).
        std::shared_ptr<std::string> opening;
        // Headers to receive.
        std::uint32_t count = 0;
        // The most bytes one attachment may announce, less the 28 bytes of its framing; 0
        // for no limit.
        std::uint64_t limit = 0;
        // A room whose files and text attachments the caller may read (0 for none): the
        // content they name counts as held.
        std::uint64_t room_id = 0;
        // Filled in the order the attachments are accepted; every file stored or claimed is
        // noted on `call`, which hands it to the store's removal unless its row is committed.
        std::shared_ptr<accepted_attachments<Header>> accepted;
        // Runs once, on the connection's strand, after the last attachment is accepted.
        std::function<void()> completion;
        // Runs on the connection's strand after each attachment is accepted, before the
        // next header is read (or the completion runs); may be empty.
        std::function<void()> each_accepted;
        // Asked of each header once its own checks pass, before its preview or a byte of it
        // is taken; may be empty. False refuses it with 2, a conflict of the client's making
        // (a post sent again under its timestamp with an attachment it did not store).
        std::function<bool(const Header&)> belongs;
        // A request that announces its one attachment itself: no header frame is read, the
        // exchange writes `answer` only to ask for the bytes still missing, and the
        // command's own final answer (after `completion`) is the attachment's.
        std::shared_ptr<Header> announced;
        std::shared_ptr<Response> answer;
    };

    // Starts the exchange; returns at once.
    static void start(settings given);
    // The take-over of a change that receives attachments, into the state's `accepted`, within
    // the state's `upload_limit` (none without one). A text posted with attachments: its
    // response as it stands (text id 0) as the opening, then the request's `files` headers. An
    // upload whose request is the header itself: that one attachment, announced. A request
    // with a `room_id` names the room whose content counts as held. `header_name` names the
    // header class in the line logged for a frame that is not a valid header; `each_accepted`
    // runs after each attachment is accepted; `belongs` is asked of each header.
    template <class Context>
    static void start_for_post(const std::shared_ptr<Context>& call, const char* command_name,
                               std::function<void()> completion, const char* header_name = "header",
                               std::function<void()> each_accepted = {},
                               std::function<bool(const Header&)> belongs = {});
};

} // namespace tav
