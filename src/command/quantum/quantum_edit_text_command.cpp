/*
 * Edits a quantum text in place. `check` keeps the quantum alive, then tests authorship and the
 * new content; `apply` updates the row and, if asked, its mentions; `notify` passes the request on
 * to the members. The update itself names no owner, so authorship rests on `check` alone.
 */
#include "command/quantum/quantum_edit_text_command.h"

#include "command/command_frame.ipp"
#include "command/text_checks.h"
#include "core/clock.h"
#include "db/table/quantum_text_file_table.h"
#include "db/table/quantum_text_table.h"
#include "message/mention_data.h"
#include "message/quantum/quantum_edit_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "server/user_component.h"

namespace tav {

verdict quantum_edit_text_command::check(context& call) const
{
    const auto& request = *call.request;
    if (const verdict alive = keep_quantum_alive(call, request.quantum_id); alive.refused())
        return alive;
    // The author only: the admin flag does not stand in for it.
    if (!quantum_text_is_owner(&call.connection(), request.text_id, request.quantum_id, call.requester_id()))
        return verdict::refuse(data_status::invalid_access);
    // The 0 stands where a new post passes `request.files`: an edit brings no attachments.
    const data_status refused =
        check_new_text(call, request.text, request.signature, 0, request.mentions, quantum_text_slack_bytes);
    return refused == data_status::none ? verdict::proceed() : verdict::refuse(refused);
}

void quantum_edit_text_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Text and signature share one flag, so neither is replaced without the other. A request with
    // mentions alone has both flags false, yet the update still runs with a new `modified`.
    const std::uint32_t changed =
        quantum_text_update(&connection, request.text_id, request.quantum_id,
                            {.modified = static_cast<std::uint64_t>(system_milliseconds()),
                             .replace_text = request.has_text(),
                             .text = request.text,
                             .signature = request.signature,
                             .replace_urgent = request.has_urgent(),
                             .urgent = request.urgent()});
    call.set_changed(changed != 0);
    // Mentions are written only if the update hit a row, so a text removed since `check` gets
    // none. A request without the mentions field leaves the old ones.
    if (changed != 0 && request.has_mentions())
        quantum_text_mention_replace_all(&connection, request.quantum_id, request.text_id, request.mentions);
}

notice quantum_edit_text_command::notify(context& call) const
{
    return quantum_members(std::make_shared<quantum_edit_text_notify>(call.request), call.request->quantum_id);
}

template class command_frame<quantum_edit_text_command, quantum_edit_text_request, quantum_edit_text_response>;

} // namespace tav
