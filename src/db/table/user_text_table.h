// Direct texts between two users. Each participant keeps its own copy of a conversation:
// the rows whose owner_id is that participant and whose user_id is the other one. Every read
// takes the reader's copy (owner_id the reader, user_id the other participant) and gives
// texts with their quoted text, attached files (those with a hash) and mentions; the owner
// flag of a text tells that the reader sent it. Pages are id windows of 16, never offsets.
// Each takes the caller's leased connection; the forms without one lease their own for the
// call. A database failure throws sql_exception.
#pragma once

#include "db/table/posted_text.h"
#include "db/table/text_change.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tav {

class mention_data;
class sql_connection;
class text_data;

inline constexpr std::uint64_t user_text_page_size = 16;

// Empty when the reader's copy has no text with that id.
std::shared_ptr<text_data> user_text_get(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                         std::uint64_t user_id);
std::shared_ptr<text_data> user_text_get(std::uint64_t id, std::uint64_t owner_id, std::uint64_t user_id);

// At most 16 texts above id, ascending; the conversation's newest text carries `last`.
std::vector<std::shared_ptr<text_data>> user_text_get_newer(sql_connection* connection, std::uint64_t id,
                                                            std::uint64_t owner_id, std::uint64_t user_id);
std::vector<std::shared_ptr<text_data>> user_text_get_newer(std::uint64_t id, std::uint64_t owner_id,
                                                            std::uint64_t user_id);
// At most 16 texts below id, descending; the conversation's oldest text carries `last`.
std::vector<std::shared_ptr<text_data>> user_text_get_older(sql_connection* connection, std::uint64_t id,
                                                            std::uint64_t owner_id, std::uint64_t user_id);
std::vector<std::shared_ptr<text_data>> user_text_get_older(std::uint64_t id, std::uint64_t owner_id,
                                                            std::uint64_t user_id);
// Ascending: the older page, the text id itself (marked `last` when nothing lies on one side
// of it), the newer page. When id is no text and nothing is newer, the final text is `last`.
std::vector<std::shared_ptr<text_data>> user_text_get_both(sql_connection* connection, std::uint64_t id,
                                                           std::uint64_t owner_id, std::uint64_t user_id);
std::vector<std::shared_ptr<text_data>> user_text_get_both(std::uint64_t id, std::uint64_t owner_id,
                                                           std::uint64_t user_id);

// Ids; 0 when there is none.
std::uint64_t user_text_get_newer_bound(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                        std::uint64_t user_id);
std::uint64_t user_text_get_newer_bound(std::uint64_t id, std::uint64_t owner_id, std::uint64_t user_id);
std::uint64_t user_text_get_older_bound(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                        std::uint64_t user_id);
std::uint64_t user_text_get_older_bound(std::uint64_t id, std::uint64_t owner_id, std::uint64_t user_id);
std::uint64_t user_text_get_max_id(sql_connection* connection, std::uint64_t owner_id, std::uint64_t user_id);
std::uint64_t user_text_get_max_id(std::uint64_t owner_id, std::uint64_t user_id);
std::uint64_t user_text_get_min_id(sql_connection* connection, std::uint64_t owner_id, std::uint64_t user_id);
std::uint64_t user_text_get_min_id(std::uint64_t owner_id, std::uint64_t user_id);

// One participant's new copy of a text. `partner_id` (the other copy) and `quoted_id` are
// written only when not 0, the key material only when not empty; `text` is a blob when
// `cipher_key` is set, and `signature` is kept only with a text.
struct user_text_values
{
    std::uint64_t created = 0;
    std::uint64_t nonce = 0;
    std::uint64_t owner_id = 0;
    std::uint64_t user_id = 0;
    bool sent = false;
    bool urgent = false;
    std::uint64_t partner_id = 0;
    std::uint64_t quoted_id = 0;
    std::string_view cipher_key{};
    std::string_view cipher_text{};
    std::string_view text{};
    std::string_view signature{};
};
// How a copy stands to its conversation: the other copy's id (0 when unlinked), whether the
// owner sent it, and whether it holds a cipher text.
struct user_text_link
{
    std::uint64_t partner_id = 0;
    bool sent = false;
    bool ciphered = false;
};

// The new copy's id (0 when no row went in), then its mentions in list order (every entry
// present: callers refuse null ones first), kept with that copy's owner.
std::uint64_t user_text_insert(sql_connection* connection, const user_text_values& values,
                               const std::vector<std::shared_ptr<mention_data>>& mentions);
// Links the copy to its partner; answers the rows changed.
std::uint32_t user_text_set_partner(sql_connection* connection, std::uint64_t id, std::uint64_t partner_id);
// Answers the rows changed (0 for no such copy).
std::uint32_t user_text_update(sql_connection* connection, std::uint64_t id, const text_change& change);
// The copy its owner holds of the conversation with the other user under the nonce (of `sent`):
// posted_text tells it compared with the sender's copy a post would write, its mentions, and,
// while the other copy is kept, that copy's row compared with `received` (their `created`
// and quotes aside). A received copy is never the same as a sent one. Empty for none.
std::optional<posted_text> user_text_find_nonce(sql_connection* connection, const user_text_values& sent,
                                                const user_text_values& received,
                                                const std::vector<std::shared_ptr<mention_data>>& mentions);
// The copy of the owner's conversation with that user that holds the nonce; 0 for none.
std::uint64_t user_text_id_by_nonce(sql_connection* connection, std::uint64_t owner_id, std::uint64_t user_id,
                                    std::uint64_t nonce);
// The text is a copy of the owner's conversation with that user.
bool user_text_in_conversation(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                               std::uint64_t user_id);
// The other copy's id; 0 for none, or no such text.
std::uint64_t user_text_get_partner_id(sql_connection* connection, std::uint64_t id);
// Empty when there is no such text.
std::optional<user_text_link> user_text_get_link(sql_connection* connection, std::uint64_t id);
// Whether the owner sent its copy; empty unless the text is a copy of the owner's
// conversation with that user.
std::optional<bool> user_text_is_sent(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                      std::uint64_t user_id);

bool user_text_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id);
bool user_text_is_owner(std::uint64_t id, std::uint64_t owner_id);
// The text exists and has a cipher_text.
bool user_text_is_ciphered(sql_connection* connection, std::uint64_t id);
bool user_text_is_ciphered(std::uint64_t id);

// Marks the texts quoting it quote_removed, then deletes it whoever owns it (callers test
// ownership first); answers 0 or 1. Both changes hold together or not at all: inside the
// caller's transaction when one is open, else in one of its own.
std::uint32_t user_text_remove(sql_connection* connection, std::uint64_t id);
std::uint32_t user_text_remove(std::uint64_t id);
// One copy of a conversation; every copy the owner keeps.
std::uint32_t user_text_remove_conversation(sql_connection* connection, std::uint64_t owner_id,
                                            std::uint64_t user_id);
std::uint32_t user_text_remove_conversation(std::uint64_t owner_id, std::uint64_t user_id);
std::uint32_t user_text_remove_all(sql_connection* connection, std::uint64_t owner_id);
std::uint32_t user_text_remove_all(std::uint64_t owner_id);

} // namespace tav
