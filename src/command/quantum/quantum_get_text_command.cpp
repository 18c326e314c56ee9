/*
 * Fetches one text of a quantum for the caller; the lookup's result goes into the answer as it
 * comes.
 */
#include "command/quantum/quantum_get_text_command.h"

#include "command/command_frame.ipp"
#include "db/table/quantum_text_table.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_response.h"
#include "message/text_data.h"

namespace tav {

verdict quantum_get_text_command::check(context& call) const
{
    // Reading counts as use: even a get for an unknown text creates or refreshes the quantum.
    return keep_quantum_alive(call, call.request->quantum_id);
}

void quantum_get_text_command::read(context& call) const
{
    const auto& request = *call.request;
    call.response->text =
        quantum_text_get(&call.connection(), request.text_id, request.quantum_id, call.requester_id());
}

template class command_frame<quantum_get_text_command, quantum_get_text_request, quantum_get_text_response>;

} // namespace tav
