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
    call.state.hash =
        quantum_text_file_hash(&call.connection(), request.file_id, request.text_id, request.quantum_id, false);
    if (call.state.hash.empty())
        return verdict::refuse(data_status::invalid_object);
    const auto store = exchange::store_of(call);
    if (store->stored_size(call.state.hash, call.state.size) != data_status::none || request.offset >= call.state.size)
        return verdict::refuse(data_status::invalid_file);
    return verdict::proceed();
}

void quantum_get_text_file_data_command::read(context& call) const
{
    const auto& request = *call.request;
    const auto store = exchange::store_of(call);
    call.response->remaining = call.state.size - request.offset;
    call.follow_answer(download_stream(store, call.socket(),
                                       {.path = store->stored_path(call.state.hash),
                                        .offset = request.offset,
                                        .end = call.state.size,
                                        .chunk_bytes = request.chunk_size}));
}

template class command_frame<quantum_get_text_file_data_command, quantum_get_text_file_data_request,
                             quantum_get_text_file_data_response, quantum_download_state>;

} // namespace tav
