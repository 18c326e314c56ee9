#include "command/quantum/quantum_add_text_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "command/repeat_post.h"
#include "command/text_checks.h"
#include "core/clock.h"
#include "core/log.h"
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

// The poster's text of the conversation under the request's nonce.
earlier_post earlier_text(sql_connection& connection, const quantum_add_text_request& request, std::uint64_t owner)
{
    const auto stored = quantum_text_find_nonce(&connection, request.quantum_id, owner, request.timestamp);
    if (!stored)
        return {};
    return {stored->id, same_text_post(*stored, request.text, request.files, request.quoted_id, [&] {
                return !quantum_text_exists(&connection, request.quoted_id, request.quantum_id);
            })};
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
        return repeat_verdict(earlier, call.response->text_id);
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
    try {
        sql_connection_proxy lease;
        keep_post_alive(lease.get(), call.request->quantum_id, call.requester_id());
    } catch (const std::exception& e) {
        // The insert's transaction refreshes it again; the upload goes on.
        log_exception(log_level::error, e);
    }
}

void quantum_add_text_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    const std::uint64_t owner = call.requester_id();
    if (ends_at_repeat(call, earlier_text(connection, request, owner), call.response->text_id, call.response->status))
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
    const std::uint64_t id = quantum_text_insert(&connection,
                                                 {.created = now,
                                                  .nonce = request.timestamp,
                                                  .owner_id = owner,
                                                  .quantum_id = request.quantum_id,
                                                  .quoted_id = request.quoted_id,
                                                  .urgent = request.urgent(),
                                                  .text = request.text,
                                                  .signature = request.signature},
                                                 request.mentions);
    call.set_changed(id != 0);
    if (id == 0)
        return;
    request.text_id = id;
    call.response->text_id = id;
    for (const auto& accepted : *call.state.accepted) {
        const auto& file = *accepted.header;
        const bool image = !file.image.empty();
        quantum_text_file_insert(&connection, {.animation = file.animation(),
                                               .created = now,
                                               .nonce = request.timestamp,
                                               .owner_id = owner,
                                               .quantum_id = request.quantum_id,
                                               .text_id = id,
                                               .size = file.size,
                                               .height = file.height,
                                               .width = file.width,
                                               .image_height = image ? file.image_height : 0,
                                               .image_size = image ? file.image_size : 0,
                                               .image_width = image ? file.image_width : 0,
                                               .hash = file.hash,
                                               .image_hash = image ? std::string_view(file.image_hash) : "",
                                               .name = file.name});
    }
}

notice quantum_add_text_command::notify(context& call) const
{
    return quantum_members(std::make_shared<quantum_add_text_notify>(call.request), call.request->quantum_id);
}

template class command_frame<quantum_add_text_command, quantum_add_text_request, quantum_add_text_response,
                             quantum_add_text_state>;

} // namespace tav
