#include "command/quantum/quantum_add_text_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "command/repeat_post.h"
#include "command/text_checks.h"
#include "core/clock.h"
#include "core/log.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_exception.h"
#include "db/sql_failure_log.h"
#include "db/sql_no_lock_wait.h"
#include "db/table/quantum_table.h"
#include "db/table/quantum_text_file_table.h"
#include "db/table/quantum_text_table.h"
#include "message/mention_data.h"
#include "message/quantum/quantum_add_text_file_request.h"
#include "message/quantum/quantum_add_text_file_response.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "server/user_component.h"

namespace tav {

namespace {

quantum_text_values text_values(const quantum_add_text_request& request, std::uint64_t owner, std::uint64_t now)
{
    return {.created = now,
            .nonce = request.timestamp,
            .owner_id = owner,
            .quantum_id = request.quantum_id,
            .quoted_id = request.quoted_id,
            .urgent = request.urgent(),
            .text = request.text,
            .signature = request.signature};
}

quantum_text_file_values attachment_values(const quantum_add_text_request& request,
                                           const quantum_add_text_file_request& file, std::uint64_t owner,
                                           std::uint64_t text_id, std::uint64_t now)
{
    return attachment_row(file, quantum_text_file_values{.created = now,
                                                         .nonce = request.timestamp,
                                                         .owner_id = owner,
                                                         .quantum_id = request.quantum_id,
                                                         .text_id = text_id});
}

bool attachment_stored(sql_connection& connection, const quantum_add_text_request& request, std::uint64_t owner,
                       std::uint64_t text_id, std::uint64_t index, const quantum_add_text_file_request& file)
{
    return quantum_text_file_holds(&connection, index, attachment_values(request, file, owner, text_id, 0));
}

// The poster's text of the conversation under the request's nonce; with the attachments
// accepted, compared with each of them.
earlier_post earlier_text(sql_connection& connection, const quantum_add_text_request& request, std::uint64_t owner,
                          const accepted_attachments<quantum_add_text_file_request>* accepted = nullptr)
{
    return same_text_post(
        connection, quantum_text_find_nonce(&connection, text_values(request, owner, 0), request.mentions), request,
        owner, [&] { return !quantum_text_exists(&connection, request.quoted_id, request.quantum_id); }, accepted,
        attachment_stored);
}

// The quantum, and the poster's membership where it has one: the sweep would otherwise end
// the one, or drop the other and tell the members that the poster left.
void keep_post_alive(sql_connection* connection, std::uint64_t quantum_id, std::uint64_t poster_id)
{
    quantum_upsert(connection, quantum_id);
    quantum_user_touch(connection, quantum_id, poster_id, static_cast<std::uint64_t>(system_milliseconds()));
}

} // namespace

verdict quantum_add_text_command::check(context& call) const
{
    const auto& request = *call.request;
    if (request.text_id != 0) {
        call.response->text_id = request.text_id;
        return verdict::answer();
    }
    if (const verdict alive = keep_quantum_alive(call, request.quantum_id); alive.refused())
        return alive;
    const auto& caller = call.requester();
    // Before any check of what may have changed since (its quote removed, a lower limit).
    if (const auto earlier = earlier_text(call.connection(), request, caller.id); earlier.id != 0)
        return repeat_verdict(earlier, request.files, call.response->text_id, call.state.repeat_of);
    if (const data_status refused = check_new_text(call, request.text, request.signature, request.files,
                                                   request.mentions, quantum_text_slack_bytes);
        refused != data_status::none)
        return verdict::refuse(refused);
    // A quote names a text of this quantum only: its readers are served the quoted files.
    if (request.quoted_id != 0 && !quantum_text_exists(&call.connection(), request.quoted_id, request.quantum_id))
        return verdict::refuse(data_status::invalid_object);
    call.state.upload_limit = caller.is_admin() ? 0 : caller.attachment_size(&call.connection());
    return verdict::proceed();
}

void quantum_add_text_command::attachment_accepted(context& call) const
{
    // Asked again by every upload while the database is out of reach: counted with the
    // command's other database failures.
    static const std::string failures = frame::database_failure_kind(name);
    const bounded_lines counted(failures);
    // The insert's transaction refreshes it again, so a refresh is dropped rather than hold the
    // connection's worker while another connection holds the lock; the upload goes on.
    try {
        sql_connection_proxy lease;
        const sql_no_lock_wait unwaited(lease.get());
        keep_post_alive(lease.get(), call.request->quantum_id, call.requester_id());
    } catch (const std::exception& e) {
        if (!sql_busy(e))
            log_failure(e, failures);
    }
}

void quantum_add_text_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    const std::uint64_t owner = call.requester_id();
    const earlier_post earlier = earlier_text(connection, request, owner, call.state.accepted.get());
    if (ends_change(call, repeat_in_change(earlier, call.response->text_id, call.state.repeat_of)))
        return;
    // Asked again where the rows are written, before anything is: the quoted text may have gone
    // while the attachments came.
    if (request.quoted_id != 0 && !quantum_text_exists(&connection, request.quoted_id, request.quantum_id))
        return refuse_change(call, verdict::exists(false));
    // In the insert's transaction, on the server strand where the sweep's deletion runs too:
    // a quantum the sweep ended during the upload is made again with the rows that name it
    // (without the poster's membership, which went with it: posting makes none).
    keep_post_alive(&connection, request.quantum_id, owner);
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    const std::uint64_t id = quantum_text_insert(&connection, text_values(request, owner, now), request.mentions);
    call.set_changed(id != 0);
    if (id == 0)
        return;
    request.text_id = id;
    call.response->text_id = id;
    for (const auto& accepted : *call.state.accepted)
        quantum_text_file_insert(&connection, attachment_values(request, *accepted.header, owner, id, now));
}

bool quantum_add_text_command::attachment_belongs(context& call, const quantum_add_text_file_request& header) const
{
    return repeat_attachment_belongs(call, header, attachment_stored);
}

notice quantum_add_text_command::notify(context& call) const
{
    return quantum_members(std::make_shared<quantum_add_text_notify>(call.request), call.request->quantum_id);
}

template class command_frame<quantum_add_text_command, quantum_add_text_request, quantum_add_text_response,
                             quantum_add_text_state>;

} // namespace tav
