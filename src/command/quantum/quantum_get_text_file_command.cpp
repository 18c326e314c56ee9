/*
 * Looks up the record of one attachment of a text. The verdict on the quantum comes first, in
 * check, and read then fills the answer from a single table lookup.
 */
#include "command/quantum/quantum_get_text_file_command.h"

#include "command/command_frame.ipp"
#include "db/table/quantum_text_file_table.h"
#include "message/file_data.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_file_response.h"

namespace tav {

verdict quantum_get_text_file_command::check(context& call) const
{
    return keep_quantum_alive(call, call.request->quantum_id);
}

void quantum_get_text_file_command::read(context& call) const
{
    const auto& request = *call.request;
    // A file id sent with another text's or quantum's id matches no record.
    call.response->file = quantum_text_file_get(&call.connection(), request.file_id, request.text_id,
                                                request.quantum_id, call.requester_id());
}

template class command_frame<quantum_get_text_file_command, quantum_get_text_file_request,
                             quantum_get_text_file_response>;

} // namespace tav
