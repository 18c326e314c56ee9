/*
 * Starts a download in two steps. The check finds the attachment's digest and turns the offset and
 * chunk size into a plan kept in the call's state; read announces the byte count from that plan
 * and queues the stream that sends them.
 */
#include "command/user/user_get_text_file_data_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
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
    // The final false asks for the attachment's own digest, not its preview's.
    const std::string digest = own_text_file_digest(call, request.file_id, request.text_id, request.user_id, false);
    if (digest.empty())
        return verdict::refuse(data_status::invalid_object);
    const data_status planned =
        plan_download(call.store(), digest, request.offset, request.chunk_size, call.state.plan);
    return planned == data_status::none ? verdict::proceed() : verdict::refuse(planned);
}

void user_get_text_file_data_command::read(context& call) const
{
    const auto& plan = call.state.plan;
    // Cannot wrap below zero, since the plan refuses an offset at or past the end: an end of 1000
    // and an offset of 400 give 600.
    call.response->remaining = plan.end - plan.offset;
    call.follow_answer(download_stream(call.shared_store(), call.socket(), plan));
}

template class command_frame<user_get_text_file_data_command, user_get_text_file_data_request,
                             user_get_text_file_data_response, user_download_state>;

} // namespace tav
