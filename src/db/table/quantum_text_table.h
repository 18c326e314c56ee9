// The texts of quantum conversations: the ownership test, removals, and reads of one text
// and of pages of 16 around an anchor, each text with its quoted text and the attached
// files and mentions of both. Every text and file read carries the conversation's id as its
// social_id. user_id is the reader: it decides the owner flags. Pages are id windows, never
// offsets. Each takes the caller's leased connection; the forms without one lease their own
// for the call. A database failure throws sql_exception.
#pragma once

#include "db/table/posted_text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class mention_data;
class sql_connection;
class text_data;

inline constexpr std::uint64_t quantum_text_page_size = 16;
inline constexpr std::uint64_t quantum_text_search_limit = 128;

// A new text's row. A 0 quote and an empty text stay NULL; `signature` is kept only with a text.
struct quantum_text_values
{
    std::uint64_t created = 0;
    std::uint64_t nonce = 0;
    std::uint64_t owner_id = 0;
    std::uint64_t quantum_id = 0;
    std::uint64_t quoted_id = 0;
    bool urgent = false;
    std::string_view text{};
    std::string_view signature{};
};

// The new text's id (0 when no row went in), then its mentions in list order (every entry
// present: callers refuse null ones first). Atomic only inside the caller's transaction.
std::uint64_t quantum_text_insert(sql_connection* connection, const quantum_text_values& values,
                                  const std::vector<std::shared_ptr<mention_data>>& mentions);
// The owner's text of that conversation posted with the values' nonce, compared with the
// values and mentions a post would write (its `created` aside), as posted_text tells it; empty
// for none.
std::optional<posted_text> quantum_text_find_nonce(sql_connection* connection, const quantum_text_values& values,
                                                   const std::vector<std::shared_ptr<mention_data>>& mentions);
bool quantum_text_exists(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id);
// What an edit writes: `modified` always; text and signature with `replace_text` (both
// NULL for an empty text); `urgent` with `replace_urgent`.
struct quantum_text_changes
{
    std::uint64_t modified = 0;
    bool replace_text = false;
    std::string_view text{};
    std::string_view signature{};
    bool replace_urgent = false;
    bool urgent = false;
};
// Answers the rows changed.
std::uint32_t quantum_text_update(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id,
                                  const quantum_text_changes& changes);

bool quantum_text_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id,
                           std::uint64_t owner_id);
bool quantum_text_is_owner(std::uint64_t id, std::uint64_t quantum_id, std::uint64_t owner_id);

// Marks the conversation's texts quoting it quote_removed, then deletes it (its files and
// mentions go with it); answers 0 or 1. Both changes hold together or not at all: inside
// the caller's transaction when one is open, else in one of its own.
std::uint32_t quantum_text_remove(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id);
std::uint32_t quantum_text_remove(std::uint64_t id, std::uint64_t quantum_id);
std::uint32_t quantum_text_remove_all(sql_connection* connection, std::uint64_t quantum_id);
std::uint32_t quantum_text_remove_all(std::uint64_t quantum_id);

// Empty when the conversation holds no text with that id.
std::shared_ptr<text_data> quantum_text_get(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id,
                                            std::uint64_t user_id);
std::shared_ptr<text_data> quantum_text_get(std::uint64_t id, std::uint64_t quantum_id, std::uint64_t user_id);

// At most 16 texts above the anchor, ascending (anchor 0: the first 16); the newest text of
// the conversation carries `last`.
std::vector<std::shared_ptr<text_data>> quantum_text_get_newer(sql_connection* connection, std::uint64_t id,
                                                               std::uint64_t quantum_id, std::uint64_t user_id);
std::vector<std::shared_ptr<text_data>> quantum_text_get_newer(std::uint64_t id, std::uint64_t quantum_id,
                                                               std::uint64_t user_id);
// At most 16 texts below the anchor, descending; the oldest text carries `last`.
std::vector<std::shared_ptr<text_data>> quantum_text_get_older(sql_connection* connection, std::uint64_t id,
                                                               std::uint64_t quantum_id, std::uint64_t user_id);
std::vector<std::shared_ptr<text_data>> quantum_text_get_older(std::uint64_t id, std::uint64_t quantum_id,
                                                               std::uint64_t user_id);
// Ascending: the older page, the anchor (marked `last` when nothing lies on one side of
// it), the newer page. Without an anchor text only the pages' own `last` flags stand.
std::vector<std::shared_ptr<text_data>> quantum_text_get_both(sql_connection* connection, std::uint64_t id,
                                                              std::uint64_t quantum_id, std::uint64_t user_id);
std::vector<std::shared_ptr<text_data>> quantum_text_get_both(std::uint64_t id, std::uint64_t quantum_id,
                                                              std::uint64_t user_id);

// Ids; 0 when there is none.
std::uint64_t quantum_text_get_max_id(sql_connection* connection, std::uint64_t quantum_id);
std::uint64_t quantum_text_get_min_id(sql_connection* connection, std::uint64_t quantum_id);
// The highest of the 16 lowest ids above id; the lowest of the 16 highest below it.
std::uint64_t quantum_text_get_newer_bound(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id);
std::uint64_t quantum_text_get_older_bound(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id);
// The lowest id among the 128 newest texts containing the text ('%' and '_' are wildcards);
// 0 for none, and for a text longer than the database takes as a pattern.
std::uint64_t quantum_text_get_search_bound(sql_connection* connection, std::string_view text,
                                            std::uint64_t quantum_id);

} // namespace tav
