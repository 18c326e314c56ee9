// The checks every text-posting command shares: the role limits on a text's length and
// attachment count, a signature over the text by the caller's own keys, and mention lists
// without null entries that name existing users. Each answers the status a refusal carries (0 when the check holds).
// The thread running the call's check; the limit reads use the call's own lease and throw
// what the database throws.
#pragma once

#include "message/data_status.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tav {

class command_call;
class entity;
class mention_data;

// A text may exceed the largest `message_size` of the caller's roles by this much (its
// framing; an area may allow another slack); 0 is no limit. Administrators have none.
inline constexpr std::uint64_t text_limit_slack_bytes = 60;
inline constexpr std::uint64_t room_text_limit_slack_bytes = 28;
// The most bytes any text stores, whoever posts it: a text travels in one record with the
// text it quotes, so each leaves the other, and what a record carries beside its text (key
// material, a signature, mentions, attachment rows), room in one answer frame.
inline constexpr std::uint64_t max_text_bytes = 448 * 1024;
// The largest `message_size` a role may grant: what it allows, with any area's slack, stays
// within max_text_bytes.
inline constexpr std::uint64_t max_role_message_size = max_text_bytes - text_limit_slack_bytes;
// The most attachments one text carries, whoever posts it: a text travels with the records of
// its own attachments and of its quote's, each with a name and key material. No role may
// grant more.
inline constexpr std::uint64_t max_text_attachments = 8;
// The longest signature a text carries (Dilithium5).
inline constexpr std::uint64_t max_signature_bytes = 4'595;

// 7 for a text over max_text_bytes, or (unless the caller is an administrator) over the
// caller's limit with that slack.
data_status check_text_limit(command_call& call, std::string_view text,
                             std::uint64_t slack_bytes = text_limit_slack_bytes);
// More than max_text_attachments, or (unless the caller is an administrator) more than the
// largest `attachments` of the caller's roles: 7.
data_status check_attachment_count(command_call& call, std::uint64_t count);
// Empty: 0. 64 bytes: Ed25519, 4,595 bytes: Dilithium5, both with the caller's keys; any
// other length or a signature that does not verify: 12.
data_status check_signature(const entity& caller, std::string_view text, std::string_view signature);
// A null entry cannot be stored: 9. A user no row has: 8, asked before anything is stored or
// uploaded, since the mention's row could not be written.
data_status check_mentions(command_call& call, const std::vector<std::shared_ptr<mention_data>>& mentions);
// The checks of a new text in this order: its length (with that slack), its attachment
// count, its signature and its mentions. The first refusal's status, or 0.
data_status check_new_text(command_call& call, std::string_view text, std::string_view signature,
                           std::uint64_t files,
                           const std::vector<std::shared_ptr<mention_data>>& mentions,
                           std::uint64_t slack_bytes = text_limit_slack_bytes);
// The largest upload the caller's roles allow (`private_attachment_size`); 0 for no limit.
std::uint64_t private_upload_limit(command_call& call);
// The same for a text without a social id (`public_attachment_size`).
std::uint64_t public_upload_limit(command_call& call);

} // namespace tav
