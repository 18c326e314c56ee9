/*
 * Serves a stored note file from a given offset. `check` settles ownership, then leaves the file's
 * hash and size in `call.state`; `read` takes both from there to announce the byte count and hand
 * the stream to the frame. `read` tests nothing again, so it depends on `check` having proceeded.
 */
#include "command/note/note_get_file_data_command.h"

#include "command/command_frame.ipp"
#include "command/download_stream.h"
#include "command/note/note_checks.h"
#include "db/table/note_table.h"
#include "message/note/note_get_file_data_request.h"
#include "message/note/note_get_file_data_response.h"
#include "server/content_store.h"

namespace tav {

verdict note_get_file_data_command::check(context& call) const
{
    const auto& request = *call.request;
    if (const auto refused = require_note_owner(call, request.note_id); refused.refused())
        return refused;
    // `false` asks for the file's own hash; the image command passes `true` for the preview's.
    call.state.hash = note_file_hash(&call.connection(), request.file_id, request.note_id, false);
    if (call.state.hash.empty())
        return verdict::refuse(data_status::invalid_object);
    if (const auto sized = call.store().stored_size(call.state.hash, call.state.size); sized != data_status::none)
        return verdict::refuse(sized == data_status::error ? data_status::exception : sized);
    // Nothing left to send: the answer says so and the next request is read.
    return request.offset >= call.state.size ? verdict::answer() : verdict::proceed();
}

void note_get_file_data_command::read(context& call) const
{
    const auto& request = *call.request;
    const auto store = call.shared_store();
    // Cannot wrap below zero, as `check` proceeds only when the offset is under the size. Size
    // 1000 and offset 400 announce 600, and the stream runs from 400 to 1000.
    call.response->remaining = call.state.size - request.offset;
    call.follow_answer(download_stream(store, call.socket(),
                                       {.path = store->stored_path(call.state.hash),
                                        .offset = request.offset,
                                        .end = call.state.size,
                                        .chunk_bytes = request.chunk_size}));
}

template class command_frame<note_get_file_data_command, note_get_file_data_request, note_get_file_data_response,
                             note_download_state>;

} // namespace tav
