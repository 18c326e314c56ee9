#include "command/user/user_add_text_command.h"

#include "command/attachment_exchange.ipp"
#include "command/command_frame.ipp"
#include "command/first_refusal.h"
#include "command/record_bounds.h"
#include "command/repeat_post.h"
#include "command/text_checks.h"
#include "command/user/user_target.h"
#include "command/user/user_text_checks.h"
#include "core/clock.h"
#include "core/exception.h"
#include "core/permissions.h"
#include "db/table/user_state_table.h"
#include "db/table/user_text_file_table.h"
#include "db/table/user_text_table.h"
#include "message/user/user_add_text_file_request.h"
#include "message/user/user_add_text_file_response.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_fieldless_messages.h"
#include "server/text_push.h"
#include "server/user_component.h"

namespace tav {

namespace {

std::uint64_t now_milliseconds()
{
    return static_cast<std::uint64_t>(system_milliseconds());
}

// One participant's copy of the text. Text is a blob when that copy is ciphered; a signature
// is kept only with a text.
struct copy_values
{
    std::uint64_t owner_id = 0;
    std::uint64_t user_id = 0;
    bool sent = false;
    std::uint64_t partner_id = 0;
    std::uint64_t quoted_id = 0;
    const std::string* cipher_key = nullptr;
    const std::string* cipher_text = nullptr;
};

// The sender's copy (the request's quote and own key material), and the receiver's (the
// receiver's key material; its quote and link are set where it is written).
copy_values sender_copy(const user_add_text_request& request, std::uint64_t sender)
{
    return {.owner_id = sender,
            .user_id = request.user_id,
            .sent = true,
            .quoted_id = request.quoted_id,
            .cipher_key = &request.cipher_key,
            .cipher_text = &request.cipher_text};
}

copy_values receiver_copy(const user_add_text_request& request, std::uint64_t sender)
{
    return {.owner_id = request.user_id,
            .user_id = sender,
            .cipher_key = &request.user_cipher_key,
            .cipher_text = &request.user_cipher_text};
}

user_text_values copy_row(const user_add_text_request& request, const copy_values& copy, std::uint64_t now)
{
    return {.created = now,
            .nonce = request.timestamp,
            .owner_id = copy.owner_id,
            .user_id = copy.user_id,
            .sent = copy.sent,
            .urgent = request.urgent(),
            .partner_id = copy.partner_id,
            .quoted_id = copy.quoted_id,
            .cipher_key = *copy.cipher_key,
            .cipher_text = *copy.cipher_text,
            .text = request.text,
            .signature = request.signature};
}

std::uint64_t insert_copy(sql_connection& connection, const user_add_text_request& request, const copy_values& copy)
{
    return user_text_insert(&connection, copy_row(request, copy, now_milliseconds()), request.mentions);
}

// One participant's row of an attachment, with the key material its header gave that side
// (not the text's: each file is ciphered under its own key); the name is a blob when that
// row is ciphered.
user_text_file_values file_row(const user_add_text_file_request& file, const copy_values& copy, std::uint64_t text_id,
                               std::uint64_t partner_id, std::uint64_t now)
{
    const std::string& cipher_key = copy.sent ? file.cipher_key : file.user_cipher_key;
    return {.animation = file.animation(),
            .created = now,
            .partner_id = partner_id,
            .owner_id = copy.owner_id,
            .text_id = text_id,
            .user_id = copy.user_id,
            .size = file.size,
            .height = file.height,
            .width = file.width,
            .image = !file.image.empty(),
            .image_height = file.image_height,
            .image_size = file.image_size,
            .image_width = file.image_width,
            .hash = file.hash,
            .cipher_key = cipher_key,
            .image_hash = file.image_hash,
            .name = file.name};
}

std::uint64_t insert_file(sql_connection& connection, const user_add_text_file_request& file,
                          const copy_values& copy, std::uint64_t text_id, std::uint64_t partner_id)
{
    return user_text_file_insert(&connection, file_row(file, copy, text_id, partner_id, now_milliseconds()));
}

void require_changed(std::uint32_t changed, const char* what)
{
    if (changed == 0)
        throw exception(std::string("Unlinked ") + what);
}

// Whether the attachment of the sender's earlier copy at that place, and its row in the
// receiver's copy, are this header's.
bool attachment_stored(sql_connection& connection, const user_add_text_request& request, std::uint64_t sender,
                       std::uint64_t text_id, std::uint64_t index, const user_add_text_file_request& file)
{
    return user_text_file_holds(&connection, index, file_row(file, sender_copy(request, sender), text_id, 0, 0),
                                file_row(file, receiver_copy(request, sender), 0, 0, 0));
}

// The sender's copy toward the receiver under the request's nonce (never a copy it received),
// with the receiver's copy of it; with the attachments accepted, compared with each of them.
// Without one, a copy the receiver holds under the nonce (of a text it sent, whose copy here
// was removed) takes the key the receiver's copy would need: another post, whatever it holds.
earlier_post earlier_text(sql_connection& connection, const user_add_text_request& request, std::uint64_t sender,
                          const accepted_attachments<user_add_text_file_request>* accepted = nullptr)
{
    const auto stored = user_text_find_nonce(&connection, copy_row(request, sender_copy(request, sender), 0),
                                             copy_row(request, receiver_copy(request, sender), 0), request.mentions);
    if (!stored)
        return {user_text_id_by_nonce(&connection, request.user_id, sender, request.timestamp), false};
    return same_text_post(
        connection, stored, request, sender,
        [&] { return !user_text_in_conversation(&connection, request.quoted_id, sender, request.user_id); }, accepted,
        attachment_stored);
}

} // namespace

verdict user_add_text_command::check(context& call) const
{
    auto& request = *call.request;
    if (request.text_id != 0)
        return verdict::answer();
    if (const auto refused = verdict::require(call.allowed(permissions::direct_text)); refused.refused())
        return refused;
    if (const auto found = resolve_existing_user(call); found.refused())
        return found;
    const std::uint64_t sender = call.requester_id();
    // Both copies would be the sender's under one nonce: no conversation holds oneself, and
    // the refusal comes before any row is written or any attachment byte asked for.
    if (request.user_id == sender)
        return verdict::refuse(data_status::invalid_object);
    // Before any check of what may have changed since (its quote removed, a lower limit).
    if (const auto earlier = earlier_text(call.connection(), request, sender); earlier.id != 0)
        return repeat_verdict(earlier, request.files, call.response->text_id, call.state.repeat_of);
    if (const auto refused =
            check_direct_text(call, request.text, request.signature, request.mentions, request.files);
        refused.refused())
        return refused;
    // Each copy is read with its quote in one answer.
    if (const data_status past = first_refusal([&] { return check_key_material(request.cipher_key); },
                                               [&] { return check_key_material(request.cipher_text); },
                                               [&] { return check_key_material(request.user_cipher_key); },
                                               [&] { return check_key_material(request.user_cipher_text); });
        past != data_status::none)
        return verdict::refuse(past);
    // A quote names the sender's own copy in this conversation: any other id would hand the
    // receiver a text (and its key material) it never had.
    if (request.quoted_id != 0 &&
        !user_text_in_conversation(&call.connection(), request.quoted_id, sender, request.user_id))
        return verdict::refuse(data_status::invalid_object);
    call.state.upload_limit = private_upload_limit(call);
    return verdict::proceed();
}

void user_add_text_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    const earlier_post earlier = earlier_text(connection, request, call.requester_id(), call.state.accepted.get());
    if (ends_change(call, repeat_in_change(earlier, call.response->text_id, call.state.repeat_of)))
        return;
    // Asked again where the rows are written: the quoted copy may have gone while the
    // attachments came (users are never removed).
    if (request.quoted_id != 0 &&
        !user_text_in_conversation(&connection, request.quoted_id, call.requester_id(), request.user_id))
        return refuse_change(call, verdict::exists(false));
    const copy_values sender = sender_copy(request, call.requester_id());
    const std::uint64_t id = insert_copy(connection, request, sender);
    if (id == 0) {
        call.set_changed(false);
        return;
    }
    request.text_id = id;
    // The receiver's copy quotes the partner of the sender's quoted copy, when it still has one.
    const std::uint64_t peer_quoted =
        request.quoted_id == 0 ? 0 : user_text_get_partner_id(&connection, request.quoted_id);
    copy_values receiver = receiver_copy(request, sender.owner_id);
    receiver.partner_id = id;
    receiver.quoted_id = peer_quoted;
    const std::uint64_t peer_id = insert_copy(connection, request, receiver);
    require_changed(peer_id == 0 ? 0 : user_text_set_partner(&connection, id, peer_id), "direct text");
    user_user_state_upsert_last_read_id(&connection, sender.owner_id, request.user_id, id);

    for (const auto& accepted : *call.state.accepted) {
        auto& file = *accepted.header;
        file.text_id = id;
        file.file_id = insert_file(connection, file, sender, id, 0);
        const std::uint64_t peer_file = insert_file(connection, file, receiver, peer_id, file.file_id);
        require_changed(peer_file == 0 ? 0 : user_text_file_set_partner(&connection, file.file_id, peer_file),
                        "direct text attachment");
    }
    call.state.peer_text_id = peer_id;
    call.response->text_id = id;
}

bool user_add_text_command::attachment_belongs(context& call, const user_add_text_file_request& header) const
{
    return repeat_attachment_belongs(call, header, attachment_stored);
}

notice user_add_text_command::notify(context& call) const
{
    return tell_both_copies<user_add_text_notify>(call.request, call.state.peer_text_id);
}

void user_add_text_command::after(context& call) const
{
    if (call.changed() && call.state.peer_text_id != 0)
        post_user_text_push(call.user(), call.request, call.state.peer_text_id);
}

template class command_frame<user_add_text_command, user_add_text_request, user_add_text_response,
                             user_add_text_state>;

} // namespace tav
