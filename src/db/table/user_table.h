// Reads of the user table as user records for the commands that show users: one user by id
// or hash, a page of active users, all users, those changed in the last day, a search by
// name or base-58 hash, the black- and whitelist views and the partners of a user's direct
// chats; also user_is_owner and user_activate, the handshake's row, found by the three
// public keys or inserted for a new user, and the user commands' single columns and writes.
// The forms with a viewer (the asking user) mark the viewer's own record and report the
// viewer's muted state toward each user. Each read has a form on the caller's leased
// connection and a pooled form that leases its own; the commands' reads and writes take the
// caller's connection only. The record's role list stays empty here. A database failure
// throws sql_exception.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class sql_connection;
class sql_row;
class user_data;
class user_edit_request;

using user_list = std::vector<std::shared_ptr<user_data>>;

// Users per page, the most that the recent-users list holds, and the most a search finds
// (in every form, the role forms included).
inline constexpr std::uint64_t user_page_size = 16;
inline constexpr std::uint64_t user_recent_limit = 256;
inline constexpr std::uint64_t user_search_limit = 128;
// The most conversations the chat overview reads (each partner with ~4.2 KB of public keys:
// more than one answer holds), and the most rows a view of an access list reads (more than
// one answer holds of rows that carry a listed hash alone).
inline constexpr std::uint64_t user_chats_limit = 256;
inline constexpr std::uint64_t user_access_list_limit = 16'384;

// Empty when no user has the id, or the raw hash (not its base-58 text).
std::shared_ptr<user_data> user_get(sql_connection* connection, std::uint64_t id);
std::shared_ptr<user_data> user_get(std::uint64_t id);
std::shared_ptr<user_data> user_get(sql_connection* connection, std::uint64_t id, std::uint64_t viewer_id);
std::shared_ptr<user_data> user_get(std::uint64_t id, std::uint64_t viewer_id);
std::shared_ptr<user_data> user_get_by_hash(sql_connection* connection, std::string_view hash);
std::shared_ptr<user_data> user_get_by_hash(std::string_view hash);
std::shared_ptr<user_data> user_get_by_hash(sql_connection* connection, std::string_view hash,
                                            std::uint64_t viewer_id);
std::shared_ptr<user_data> user_get_by_hash(std::string_view hash, std::uint64_t viewer_id);

// Active users by name, then id; offset counts rows.
user_list user_get_page(sql_connection* connection, std::uint64_t offset);
user_list user_get_page(std::uint64_t offset);
user_list user_get_page(sql_connection* connection, std::uint64_t offset, std::uint64_t viewer_id);
user_list user_get_page(std::uint64_t offset, std::uint64_t viewer_id);

// Every user, active or not, by name.
user_list user_get_all(sql_connection* connection);
user_list user_get_all();
user_list user_get_all(sql_connection* connection, std::uint64_t viewer_id);
user_list user_get_all(std::uint64_t viewer_id);

// Users modified in the last 24 hours, at most 256.
user_list user_get_recent(sql_connection* connection);
user_list user_get_recent();
user_list user_get_recent(sql_connection* connection, std::uint64_t viewer_id);
user_list user_get_recent(std::uint64_t viewer_id);

// The first `user_search_limit` active users, by name, whose name or base-58 hash contains
// the text; '%' and '_' in it are wildcards. None for a text longer than the database takes
// as a pattern.
user_list user_search(sql_connection* connection, std::string_view text);
user_list user_search(std::string_view text);
user_list user_search(sql_connection* connection, std::string_view text, std::uint64_t viewer_id);
user_list user_search(std::string_view text, std::uint64_t viewer_id);

// One record per listed hash, the first `user_access_list_limit`; a hash of no known user
// gives a record with id 0 and only the hash. The blacklist puts those last, the whitelist
// orders by name alone.
user_list user_get_blacklist(sql_connection* connection);
user_list user_get_blacklist();
user_list user_get_blacklist(sql_connection* connection, std::uint64_t viewer_id);
user_list user_get_blacklist(std::uint64_t viewer_id);
user_list user_get_whitelist(sql_connection* connection);
user_list user_get_whitelist();
user_list user_get_whitelist(sql_connection* connection, std::uint64_t viewer_id);
user_list user_get_whitelist(std::uint64_t viewer_id);

// The partners of owner_id's direct texts, newest conversation first, at most
// `user_chats_limit`: created is the oldest text's time, modified the newest's, unread the
// count above the read marker.
user_list user_get_chats(sql_connection* connection, std::uint64_t owner_id);
user_list user_get_chats(std::uint64_t owner_id);

// A user owns only its own row; touches no database.
bool user_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id);
bool user_is_owner(std::uint64_t id, std::uint64_t owner_id);

// Sets active and modified (now, or the given milliseconds since the Unix epoch); answers
// the changed rows.
// The join's write: active, avatar, modified and name of the row; answers the rows changed.
std::uint32_t user_update_join(sql_connection* connection, std::uint64_t id, bool active, std::uint8_t avatar,
                               std::uint64_t modified, std::string_view name);
std::uint32_t user_activate(sql_connection* connection, std::uint64_t id);
std::uint32_t user_activate(std::uint64_t id);
std::uint32_t user_activate(sql_connection* connection, std::uint64_t id, std::uint64_t modified);
std::uint32_t user_activate(std::uint64_t id, std::uint64_t modified);

// The raw public keys a client presents at the handshake; together they name its row.
struct user_keys
{
    std::string_view dilithium_public_key;
    std::string_view ed25519_public_key;
    std::string_view kyber_public_key;
};

// The user whose row holds all three keys (compared as blobs), keys included; null when none.
std::shared_ptr<user_data> user_get_by_keys(sql_connection* connection, const user_keys& keys);
std::shared_ptr<user_data> user_get_by_keys(const user_keys& keys);

// A new row: the keys and the raw hash as blobs, the hash's base-58 text, the active flag,
// and `created` as both created and modified time (milliseconds). The new row's id; 0 when
// nothing was inserted: a key (or the hash) that another row already holds is a conflict,
// never a match, so presenting one of another user's keys never yields that user's row. The
// conflict is an answer, not a failure: any client can present such keys at will.
std::uint64_t user_insert(sql_connection* connection, const user_keys& keys, std::string_view hash, bool active,
                          std::uint64_t created);
std::uint64_t user_insert(const user_keys& keys, std::string_view hash, bool active, std::uint64_t created);

// The number of active users.
std::uint64_t user_count_active(sql_connection* connection);
// The id of the user with the raw hash; 0 for none.
std::uint64_t user_get_id(sql_connection* connection, std::string_view hash);
// The user's raw hash, or the raw digest of its image; empty for none.
std::string user_get_hash(sql_connection* connection, std::uint64_t id);
// Whether a row has the id; every one of the ids (true for none): what a row that names users
// must ask before it is written, or the foreign key refuses it.
bool user_exists(sql_connection* connection, std::uint64_t id);
bool user_all_exist(sql_connection* connection, const std::set<std::uint64_t>& ids);
std::string user_get_image_hash(sql_connection* connection, std::uint64_t id);
// What a text's push shows of its author: the raw Ed25519 public key and the name. Empty when
// there is no such user.
struct user_author
{
    std::string ed25519_public_key;
    std::string name;
};
std::optional<user_author> user_get_author(sql_connection* connection, std::uint64_t id);
// An edit's one UPDATE: active and `modified`, the avatar and the name the mask names, and
// with `image` the image columns (cleared when the edit carries no image bytes). Answers the
// rows changed.
std::uint32_t user_update(sql_connection* connection, const user_edit_request& edit, bool image,
                          std::uint64_t modified);
// Clears `active`; answers the rows changed.
std::uint32_t user_deactivate(sql_connection* connection, std::uint64_t id);

} // namespace tav
