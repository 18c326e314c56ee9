#include "command/user/user_get_text_file_data_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "command/download_stream.h"
#include "command/user/user_target.h"
#include "command/user/user_text_checks.h"
#include "message/user/user_get_text_file_data_request.h"
#include "message/user/user_get_text_file_data_response.h"
#include "server/content_store.h"

namespace tav {

verdict user_get_text_file_data_command::check(context& call) const
{
    const auto& request = *call.request;
    if (const auto refused = require_own_text_file(call, request.file_id); refused.refused())
        return refused;
    if (const auto found = resolve_user(call); found.refused())
        return found;
    call.state.digest = own_text_file_digest(call, request.file_id, request.text_id, request.user_id, false);
    if (call.state.digest.empty())
        return verdict::refuse(data_status::invalid_object);
    if (exchange::store_of(call)->stored_size(call.state.digest, call.state.size) != data_status::none ||
        request.offset >= call.state.size)
        return verdict::refuse(data_status::invalid_file);
    return verdict::proceed();
}

void user_get_text_file_data_command::read(context& call) const
{
    const auto& request = *call.request;
    const auto store = exchange::store_of(call);
    call.response->remaining = call.state.size - request.offset;
    call.follow_answer(download_stream(store, call.socket(),
                                       {.path = store->stored_path(call.state.digest),
                                        .offset = request.offset,
                                        .end = call.state.size,
                                        .chunk_bytes = request.chunk_size}));
}

template class command_frame<user_get_text_file_data_command, user_get_text_file_data_request,
                             user_get_text_file_data_response, user_download_state>;

} // namespace tav
