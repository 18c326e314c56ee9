/*
 * Judges a text and its attachments, signature and mentions, each check returning
 * data_status::none or the reason for refusal; check_new_text chains them all. Fixed bounds hold
 * for everyone, while the limits read from the caller's user component are skipped for
 * administrators and mean no limit when 0. The widest possible record is summed at compile time,
 * so that raising a bound too far breaks the build instead of producing answers that do not fit
 * one message.
 */
#include "command/text_checks.h"

#include "command/command_call.h"
#include "command/first_refusal.h"
#include "command/record_bounds.h"
#include "core/entity.h"
#include "crypto/dilithium_verifier_component.h"
#include "crypto/ed25519_verifier_component.h"
#include "db/table/user_table.h"
#include "message/mention_data.h"
#include "message/server/server_join_request.h"
#include "net/tcp_async_socket.h"
#include "server/user_component.h"

#include <set>

namespace tav {

namespace {

// On the wire as signature lengths: never change them.
constexpr std::size_t ed25519_signature_bytes = 64;
// Tied to the general bound: changing max_signature_bytes also changes which length is verified as
// dilithium.
constexpr std::size_t dilithium_signature_bytes = max_signature_bytes;

// A mention: its position, the user's id and the user's name, with their headers; as many as
// every text request's rule allows.
constexpr std::uint64_t widest_mention_bytes = 5 + 1 + 9 + 2 + server_join_request::max_name_bytes;
constexpr std::uint64_t max_mentions = 32;
// A text's record at every bound: its text, its two fields of key material, its signature,
// its mentions and its attachments' records.
constexpr std::uint64_t widest_text_record_bytes = max_text_bytes + record_numbers_bytes +
                                                   2 * max_key_material_bytes +
                                                   max_signature_bytes + max_mentions * widest_mention_bytes +
                                                   max_text_attachments * widest_file_record_bytes;
// A text at every bound quoting another leaves the answer around them its own fields and its
// widest padding (a block of 1,024 bytes).
static_assert(2 * widest_text_record_bytes + 4 * 1024 <= tcp_async_socket::max_message_size);

} // namespace

data_status check_text_limit(command_call& call, std::string_view text, std::uint64_t slack_bytes)
{
    // Tested before the administrator exemption, because the record sizes summed above rely on it
    // for every caller.
    if (text.size() > max_text_bytes)
        return data_status::invalid_limit;
    const auto& caller = call.requester();
    if (caller.is_admin())
        return data_status::none;
    const std::uint64_t limit = caller.message_size(&call.connection());
    // Sizes are bytes, not characters. With a limit of 1000 and a slack of 16, 1016 bytes pass and
    // 1017 are refused.
    return limit != 0 && text.size() > limit + slack_bytes ? data_status::invalid_limit
                                                                       : data_status::none;
}

data_status check_attachment_count(command_call& call, std::uint64_t count)
{
    if (count > max_text_attachments)
        return data_status::invalid_limit;
    const auto& caller = call.requester();
    // A text without files returns before the caller's limit is looked up.
    if (caller.is_admin() || count == 0)
        return data_status::none;
    const std::uint64_t limit = caller.attachments(&call.connection());
    return limit != 0 && count > limit ? data_status::invalid_limit : data_status::none;
}

// The signature's length alone selects the algorithm: 64 bytes go to ed25519, max_signature_bytes
// to dilithium, and no signature at all is accepted as an unsigned text. A length that matches
// none of these, such as 65, leaves verified false and is refused.
data_status check_signature(const entity& caller, std::string_view text, std::string_view signature)
{
    bool verified = false;
    if (signature.empty()) {
        verified = true;
    } else if (signature.size() == ed25519_signature_bytes) {
        const auto key = caller.get<ed25519_verifier_component>();
        // A caller entity without this verifier component fails the check instead of dereferencing
        // null.
        verified = key && key->verify(text, signature);
    } else if (signature.size() == dilithium_signature_bytes) {
        const auto key = caller.get<dilithium_verifier_component>();
        verified = key && key->verify(text, signature);
    }
    return verified ? data_status::none : data_status::invalid_signature;
}

data_status check_mentions(command_call& call, const std::vector<std::shared_ptr<mention_data>>& mentions)
{
    // The set folds repeated mentions together, so users 5, 5 and 9 are looked up as 5 and 9.
    std::set<std::uint64_t> users;
    for (const auto& mention : mentions) {
        // A null entry makes the request itself malformed, which is told apart from a mention of a
        // user who does not exist.
        if (!mention)
            return data_status::invalid_request;
        users.insert(mention->user_id);
    }
    return user_all_exist(&call.connection(), users) ? data_status::none : data_status::invalid_object;
}

data_status check_new_text(command_call& call, std::string_view text, std::string_view signature,
                           std::uint64_t files, const std::vector<std::shared_ptr<mention_data>>& mentions,
                           std::uint64_t slack_bytes)
{
    // Each check is wrapped in a lambda, so its work is deferred until first_refusal calls it.
    // Size and count stand ahead of signature verification and the lookup of mentioned users.
    return first_refusal([&] { return check_text_limit(call, text, slack_bytes); },
                         [&] { return check_attachment_count(call, files); },
                         [&] { return check_signature(*call.user(), text, signature); },
                         [&] { return check_mentions(call, mentions); });
}

std::uint64_t private_upload_limit(command_call& call)
{
    const auto& caller = call.requester();
    // Administrators get 0, the value that the text and attachment checks above treat as no limit.
    return caller.is_admin() ? 0 : caller.private_attachment_size(&call.connection());
}

std::uint64_t public_upload_limit(command_call& call)
{
    const auto& caller = call.requester();
    return caller.is_admin() ? 0 : caller.public_attachment_size(&call.connection());
}

} // namespace tav
