#include "command/server/server_get_text_file_data_command.h"

#include "command/command_frame.ipp"
#include "command/attachment_exchange.ipp"
#include "command/download_stream.h"
#include "db/table/server_text_table.h"
#include "message/server/server_get_text_file_data_request.h"
#include "message/server/server_get_text_file_data_response.h"
#include "server/content_store.h"

namespace tav {

verdict server_get_text_file_data_command::check(context& call) const
{
    const auto& request = *call.request;
    const std::uint64_t owner = call.requester_id();
    if (!server_text_file_is_owner(&call.connection(), request.text_file_id, owner))
        return verdict::refuse(data_status::invalid_access);
    call.state.hash = server_text_file_hash(&call.connection(), request.text_file_id, owner, request.text_id, false);
    if (call.state.hash.empty())
        return verdict::refuse(data_status::invalid_object);
    const auto store = exchange::store_of(call);
    if (store->stored_size(call.state.hash, call.state.size) != data_status::none || request.offset >= call.state.size)
        return verdict::refuse(data_status::invalid_file);
    return verdict::proceed();
}

void server_get_text_file_data_command::read(context& call) const
{
    const auto& request = *call.request;
    const auto store = exchange::store_of(call);
    call.response->remaining = call.state.size - request.offset;
    call.follow_answer(download_stream(store, call.socket(),
                                       {.path = store->stored_path(call.state.hash),
                                        .offset = request.offset,
                                        .end = call.state.size,
                                        .chunk_bytes = request.size}));
}

template class command_frame<server_get_text_file_data_command, server_get_text_file_data_request,
                             server_get_text_file_data_response, server_download_state>;

} // namespace tav
