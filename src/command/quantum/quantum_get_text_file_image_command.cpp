/*
 * Answers with the picture kept for a text's attachment, inside the response itself instead of as
 * a stream. The attachment's ids give a hash, and the hash gives the picture.
 */
#include "command/quantum/quantum_get_text_file_image_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "db/table/quantum_text_file_table.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_file_image_response.h"

namespace tav {

verdict quantum_get_text_file_image_command::check(context& call) const
{
    return keep_quantum_alive(call, call.request->quantum_id);
}

void quantum_get_text_file_image_command::read(context& call) const
{
    const auto& request = *call.request;
    // The last argument, true, asks for the picture's hash; the attachment download passes false
    // for the file's own.
    const std::string hash =
        quantum_text_file_hash(&call.connection(), request.file_id, request.text_id, request.quantum_id, true);
    call.response->status = call.read_picture(hash, call.response->image);
}

template class command_frame<quantum_get_text_file_image_command, quantum_get_text_file_image_request,
                             quantum_get_text_file_image_response>;

} // namespace tav
