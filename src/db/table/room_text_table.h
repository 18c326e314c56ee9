// The texts of rooms: a new text and its changes, ownership and social tests, the
// removal of a text, and reads of one
// text, of pages of 16 around an anchor and of a search, each text with its quoted text, the
// attached files (those with a hash) and the mentions of both. Pages are id windows, never
// offsets. Every test, change and read names the room: a text of another room is no text.
// user_id is the reader: it decides the owner flags. An anonymous text shows no
// author id (on its files neither) and no signature. Every operation takes the caller's
// leased connection or, without one, leases its own for the call. A database failure
// throws sql_exception.
#pragma once

#include "db/table/posted_text.h"
#include "db/table/text_change.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tav {

class mention_data;
class sql_connection;
class text_data;

// Texts per page, and the most a search returns.
inline constexpr std::uint64_t room_text_page_size = 16;
inline constexpr std::uint64_t room_text_search_limit = 128;

// A new text's row. quoted_id and social_id 0 stay NULL; `text` is a blob with a social_id,
// and `signature` is kept only with a text.
struct room_text_values
{
    bool anonymous = false;
    bool urgent = false;
    std::uint64_t created = 0;
    std::uint64_t nonce = 0;
    std::uint64_t owner_id = 0;
    std::uint64_t room_id = 0;
    std::uint64_t quoted_id = 0;
    std::uint64_t social_id = 0;
    std::string_view text{};
    std::string_view signature{};
};

// The new text's id (0 when no row went in), then its mentions in list order (every entry
// present: callers refuse null ones first).
std::uint64_t room_text_insert(sql_connection* connection, const room_text_values& values,
                               const std::vector<std::shared_ptr<mention_data>>& mentions);
// The owner's text of the room posted with the values' nonce, compared with the values and
// mentions a post would write (its `created` aside), as posted_text tells it; empty for none.
std::optional<posted_text> room_text_find_nonce(sql_connection* connection, const room_text_values& values,
                                                const std::vector<std::shared_ptr<mention_data>>& mentions);
// Answers the rows changed (0 for a text not of that room).
std::uint32_t room_text_update(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                               const text_change& change);

bool room_text_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t room_id, std::uint64_t owner_id);
bool room_text_is_owner(std::uint64_t id, std::uint64_t room_id, std::uint64_t owner_id);
// The text lies in the room.
bool room_text_exists(sql_connection* connection, std::uint64_t id, std::uint64_t room_id);
// The text exists and has a social_id.
bool room_text_is_social(sql_connection* connection, std::uint64_t id);
bool room_text_is_social(std::uint64_t id);

// Deletes the room's text (its files and mentions go with it) after marking the texts that
// quote it quote_removed; answers 0 or 1. Both changes hold together or not at all: inside the
// caller's transaction when one is open, else in one of its own.
std::uint32_t room_text_remove(sql_connection* connection, std::uint64_t id, std::uint64_t room_id);
std::uint32_t room_text_remove(std::uint64_t id, std::uint64_t room_id);

// Empty when the room has no text with that id.
std::shared_ptr<text_data> room_text_get(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                                         std::uint64_t user_id);
std::shared_ptr<text_data> room_text_get(std::uint64_t id, std::uint64_t room_id, std::uint64_t user_id);

// Texts above the anchor, ascending; the window of 16 counts the anchor itself, so an anchor
// that is a text gives at most 15. The room's newest text carries `last`.
std::vector<std::shared_ptr<text_data>> room_text_get_newer(sql_connection* connection, std::uint64_t id,
                                                            std::uint64_t room_id, std::uint64_t user_id);
std::vector<std::shared_ptr<text_data>> room_text_get_newer(std::uint64_t id, std::uint64_t room_id,
                                                            std::uint64_t user_id);
// At most 16 texts below the anchor, descending; the room's oldest text carries `last`.
std::vector<std::shared_ptr<text_data>> room_text_get_older(sql_connection* connection, std::uint64_t id,
                                                            std::uint64_t room_id, std::uint64_t user_id);
std::vector<std::shared_ptr<text_data>> room_text_get_older(std::uint64_t id, std::uint64_t room_id,
                                                            std::uint64_t user_id);
// Ascending: the older page, the anchor (marked `last` when nothing lies on one side of
// it), the newer page. Without an anchor text and nothing newer, the final text is `last`.
std::vector<std::shared_ptr<text_data>> room_text_get_both(sql_connection* connection, std::uint64_t id,
                                                           std::uint64_t room_id, std::uint64_t user_id);
std::vector<std::shared_ptr<text_data>> room_text_get_both(std::uint64_t id, std::uint64_t room_id,
                                                           std::uint64_t user_id);
// The 128 newest texts containing the text ('%' and '_' are wildcards), newest first; none
// for a text longer than the database takes as a pattern.
std::vector<std::shared_ptr<text_data>> room_text_search(sql_connection* connection, std::string_view text,
                                                         std::uint64_t room_id, std::uint64_t user_id);
std::vector<std::shared_ptr<text_data>> room_text_search(std::string_view text, std::uint64_t room_id,
                                                         std::uint64_t user_id);

// Ids; 0 when there is none.
std::uint64_t room_text_get_max_id(sql_connection* connection, std::uint64_t room_id);
std::uint64_t room_text_get_max_id(std::uint64_t room_id);
std::uint64_t room_text_get_min_id(sql_connection* connection, std::uint64_t room_id);
std::uint64_t room_text_get_min_id(std::uint64_t room_id);
// The highest of the 16 lowest ids at or above id; the lowest of the 16 highest below it.
std::uint64_t room_text_get_newer_bound(sql_connection* connection, std::uint64_t id, std::uint64_t room_id);
std::uint64_t room_text_get_newer_bound(std::uint64_t id, std::uint64_t room_id);
std::uint64_t room_text_get_older_bound(sql_connection* connection, std::uint64_t id, std::uint64_t room_id);
std::uint64_t room_text_get_older_bound(std::uint64_t id, std::uint64_t room_id);
// The lowest id among the 128 newest texts that match; 0 for none, and for a text longer than
// the database takes as a pattern.
std::uint64_t room_text_get_search_bound(sql_connection* connection, std::string_view text, std::uint64_t room_id);
std::uint64_t room_text_get_search_bound(std::string_view text, std::uint64_t room_id);

} // namespace tav
