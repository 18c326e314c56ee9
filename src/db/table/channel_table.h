// Channels as records (plain, or with the reader's muted flag), the membership writes
// (a role linked to a channel makes its holders members of a secret channel; a user row
// makes one direct member), and what a channel holds: its roles, its rooms with the
// reader's state and unread counters, and its direct members. Who may see or manage a
// channel is decided in channel_access_table.h. Each takes the caller's leased connection;
// the forms without one lease their own for the call. The writes join whatever transaction
// the caller began. A database failure throws sql_exception.
#pragma once

#include "db/sql_write.h"
#include "db/table/posted_text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tav {

class channel_add_request;
class channel_data;
class channel_edit_request;
class role_data;
class room_data;
class sql_connection;
class user_data;

// Empty when there is no such channel. The forms without a user never set `muted`.
std::shared_ptr<channel_data> channel_get(sql_connection* connection, std::uint64_t channel_id);
std::shared_ptr<channel_data> channel_get(std::uint64_t channel_id);
std::shared_ptr<channel_data> channel_get(sql_connection* connection, std::uint64_t channel_id,
                                          std::uint64_t user_id);
std::shared_ptr<channel_data> channel_get(std::uint64_t channel_id, std::uint64_t user_id);
// Every channel, whoever may see it (for administrators).
std::vector<std::shared_ptr<channel_data>> channel_get_all(sql_connection* connection);
std::vector<std::shared_ptr<channel_data>> channel_get_all();
std::vector<std::shared_ptr<channel_data>> channel_get_all(sql_connection* connection, std::uint64_t user_id);
std::vector<std::shared_ptr<channel_data>> channel_get_all(std::uint64_t user_id);

// Adds the pair, or refreshes its `created`; answers the rows changed.
std::uint32_t channel_role_upsert(sql_connection* connection, std::uint64_t channel_id, std::uint64_t role_id);
std::uint32_t channel_role_upsert(std::uint64_t channel_id, std::uint64_t role_id);
std::int32_t channel_role_remove(sql_connection* connection, std::uint64_t channel_id, std::uint64_t role_id);
std::int32_t channel_role_remove(std::uint64_t channel_id, std::uint64_t role_id);
std::uint32_t channel_user_upsert(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id);
std::uint32_t channel_user_upsert(std::uint64_t channel_id, std::uint64_t user_id);
std::int32_t channel_user_remove(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id);
std::int32_t channel_user_remove(std::uint64_t channel_id, std::uint64_t user_id);

// The roles linked to the channel, by name; the owner flag marks roles user_id owns.
std::vector<std::shared_ptr<role_data>> channel_get_roles(sql_connection* connection, std::uint64_t channel_id,
                                                          std::uint64_t user_id);
std::vector<std::shared_ptr<role_data>> channel_get_roles(std::uint64_t channel_id, std::uint64_t user_id);
// The channel's rooms with user_id's muted flag, last read text and unread counters (texts
// and mentions of the user above the last read one); the owner flag marks user_id's rooms.
std::vector<std::shared_ptr<room_data>> channel_get_rooms(sql_connection* connection, std::uint64_t channel_id,
                                                          std::uint64_t user_id);
std::vector<std::shared_ptr<room_data>> channel_get_rooms(std::uint64_t channel_id, std::uint64_t user_id);
std::vector<std::shared_ptr<room_data>> channel_get_rooms(sql_connection* connection, std::uint64_t channel_id);
std::vector<std::shared_ptr<room_data>> channel_get_rooms(std::uint64_t channel_id);
// Ascending ids of the channel's rooms.
std::set<std::uint64_t> channel_get_room_ids(sql_connection* connection, std::uint64_t channel_id);
std::set<std::uint64_t> channel_get_room_ids(std::uint64_t channel_id);
// The direct members, by name: with user_id's muted flag toward each and its own record
// marked owner, or without.
std::vector<std::shared_ptr<user_data>> channel_get_users(sql_connection* connection, std::uint64_t channel_id,
                                                          std::uint64_t user_id);
std::vector<std::shared_ptr<user_data>> channel_get_users(std::uint64_t channel_id, std::uint64_t user_id);
std::vector<std::shared_ptr<user_data>> channel_get_users(sql_connection* connection, std::uint64_t channel_id);
std::vector<std::shared_ptr<user_data>> channel_get_users(std::uint64_t channel_id);

// The channel an owner created with a request of that timestamp (its nonce), and whether it
// is this request's channel: every column as channel_insert would write it. Empty when there
// is none.
std::optional<posted_row> channel_find_by_nonce(sql_connection* connection, const channel_add_request& add,
                                                std::uint64_t owner_id, bool with_image);
// Writes a new channel of the owner from a creation request: the request's timestamp is the
// nonce; an empty category, description or glyph and a rank of 0 leave their columns
// unwritten, and the image columns are written only `with_image`. Answers the new id (0 when
// no row was inserted); a second channel of the same owner and nonce throws.
std::uint64_t channel_insert(sql_connection* connection, const channel_add_request& add, std::uint64_t owner_id,
                             std::uint64_t created, bool with_image);
// An edit's assignments: `modified` first, then each column the mask names in a fixed order.
// An empty text and a rank of 0 write NULL, a name is written as sent, an edit of the image
// without bytes clears its four columns, and the secret column takes flag bit 1.
sql_column_values channel_edit_assignments(const channel_edit_request& edit, std::uint64_t modified);
// The edit's one UPDATE; answers the rows changed.
std::uint32_t channel_update(sql_connection* connection, const channel_edit_request& edit, std::uint64_t modified);
// Stamps `modified`; answers the rows changed.
std::uint32_t channel_touch(sql_connection* connection, std::uint64_t channel_id, std::uint64_t modified);
// The channel's direct members, `except_user_id` left out (0 leaves out nobody).
std::uint64_t channel_user_count(sql_connection* connection, std::uint64_t channel_id,
                                 std::uint64_t except_user_id = 0);
// What the channel tree takes in an answer at most, as the sum of its records' packed bounds
// (each text and list header at its widest, the reader's own fields at their widest; the
// roles and members a channel's read adds are not counted): `whole`, every channel and every
// room, as the channel overview lists them; `channel`, the one channel and its rooms (0 for
// channel 0). Read from the totals the schema keeps as each row changes, by key: no record is
// read. A total below 0, which only a drift of the table can give, throws tav::exception.
struct channel_tree_weight
{
    std::uint64_t whole = 0;
    std::uint64_t channel = 0;
};
channel_tree_weight channel_tree_weigh(sql_connection* connection, std::uint64_t channel_id);
// Whether a channel has the id.
bool channel_exists(sql_connection* connection, std::uint64_t channel_id);
// Whether the channel is secret; empty when there is no such channel.
std::optional<bool> channel_is_secret(sql_connection* connection, std::uint64_t channel_id);
// The raw digest of the channel's image; empty without an image or a channel.
std::string channel_get_image_hash(sql_connection* connection, std::uint64_t channel_id);
// Deletes the channel; its rooms (their folders however deep they nest), members and state
// rows go by cascade, inside the caller's transaction when one is open, else in one of its
// own. Answers the rows deleted.
std::int32_t channel_remove(sql_connection* connection, std::uint64_t channel_id);

} // namespace tav
