/*
 * Prepares the download of a text's attachment and starts its stream. All that can be refused is
 * settled in check, which turns the three ids into a content hash and the hash into a plan kept in
 * the call's state. The read step uses that plan without asking the database again.
 */
#include "command/quantum/quantum_get_text_file_data_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "command/download_stream.h"
#include "db/table/quantum_text_file_table.h"
#include "message/quantum/quantum_get_text_file_data_request.h"
#include "message/quantum/quantum_get_text_file_data_response.h"
#include "server/content_store.h"

namespace tav {

verdict quantum_get_text_file_data_command::check(context& call) const
{
    const auto& request = *call.request;
    if (const verdict alive = keep_quantum_alive(call, request.quantum_id); alive.refused())
        return alive;
    const std::string hash =
        quantum_text_file_hash(&call.connection(), request.file_id, request.text_id, request.quantum_id, false);
    // An empty hash means that the ids name no attachment, so the store is not asked.
    if (hash.empty())
        return verdict::refuse(data_status::invalid_object);
    const data_status planned =
        plan_download(call.store(), hash, request.offset, request.chunk_size, call.state.plan);
    return planned == data_status::none ? verdict::proceed() : verdict::refuse(planned);
}

void quantum_get_text_file_data_command::read(context& call) const
{
    const auto& plan = call.state.plan;
    // With an offset of 400 and an end of 1000, the answer announces 600 bytes.
    call.response->remaining = plan.end - plan.offset;
    call.follow_answer(download_stream(call.shared_store(), call.socket(), plan));
}

template class command_frame<quantum_get_text_file_data_command, quantum_get_text_file_data_request,
                             quantum_get_text_file_data_response, quantum_download_state>;

} // namespace tav
