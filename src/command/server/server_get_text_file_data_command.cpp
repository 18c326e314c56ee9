/*
 * Sends the content of one of the caller's attachments as a stream behind the answer. `check` does
 * all that can be refused and leaves a download plan in the call's state; `read` takes the plan
 * from there, so it must run after a `check` that succeeded.
 */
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
    const std::string hash =
        server_text_file_hash(&call.connection(), request.text_file_id, owner, request.text_id, false);
    // Without a hash there is no content to plan for; the status differs from the one for a file
    // that is not the caller's.
    if (hash.empty())
        return verdict::refuse(data_status::invalid_object);
    const data_status planned =
        plan_download(call.store(), hash, request.offset, request.size, call.state.plan);
    return planned == data_status::none ? verdict::proceed() : verdict::refuse(planned);
}

void server_get_text_file_data_command::read(context& call) const
{
    const auto& plan = call.state.plan;
    // A plan from offset 100 to end 500 announces 400 bytes to come.
    call.response->remaining = plan.end - plan.offset;
    call.follow_answer(download_stream(call.shared_store(), call.socket(), plan));
}

template class command_frame<server_get_text_file_data_command, server_get_text_file_data_request,
                             server_get_text_file_data_response, server_download_state>;

} // namespace tav
