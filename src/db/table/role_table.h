// Reads of the role table and the tables joined to it: roles as records, their permission
// bits, the built-in default role (role 1, which stands for a user holding no role), the
// union of a user's roles, the limits a user's roles set, and the channels and users linked
// to a role; and the role commands' writes. Each read has a form on the caller's leased
// connection and a pooled form that leases its own; the writes take the caller's connection
// and join its transaction. A database failure throws sql_exception.
#pragma once

#include "core/permissions.h"
#include "db/table/posted_text.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tav {

class channel_data;
class role_data;
class server_add_role_request;
class server_edit_role_request;
class sql_connection;
class user_data;

// The id of the built-in default role; the schema seeds it.
inline constexpr std::uint64_t default_role_id = 1;

// True when the role exists and holds every bit of the mask (so any role for mask 0).
bool role_has_permission(sql_connection* connection, std::uint64_t role_id, std::uint64_t mask);
bool role_has_permission(sql_connection* connection, std::uint64_t role_id, const permissions& mask);
bool role_has_permission(std::uint64_t role_id, std::uint64_t mask);
bool role_has_permission(std::uint64_t role_id, const permissions& mask);

// The bits of role 1; none when it is missing.
permissions role_get_default_permissions(sql_connection* connection);
permissions role_get_default_permissions();

// The union of the bits of every role the user holds; role 1's bits, read on a lease of its
// own, when the user holds none.
permissions role_get_user_permissions(sql_connection* connection, std::uint64_t user_id);
permissions role_get_user_permissions(std::uint64_t user_id);

// The limits a role sets on the requests of its holders; each is one column of `role`.
enum class role_limit : std::uint8_t
{
    attachment_size,
    message_size,
    attachments,
    file_size,
    private_attachment_size,
    public_attachment_size,
};

// The largest value of the limit over the roles the user holds (a NULL reads 0); role 1's
// value, on the same connection, when the user holds none (0 when role 1 is missing too).
std::uint64_t role_get_user_limit(sql_connection* connection, std::uint64_t user_id, role_limit limit);
std::uint64_t role_get_user_limit(std::uint64_t user_id, role_limit limit);

// The channels linked to the role, ascending.
std::set<std::uint64_t> role_get_channel_ids(sql_connection* connection, std::uint64_t role_id);
std::set<std::uint64_t> role_get_channel_ids(std::uint64_t role_id);

// Whether a role has the id.
bool role_exists(sql_connection* connection, std::uint64_t role_id);

// Users by channel id.
using channel_viewers = std::map<std::uint64_t, std::set<std::uint64_t>>;

// Who sees a secret channel through the role: what a change of the role may cost. Others who
// see those channels are left out, as the change cannot cost them their sight. Each reads the
// rows through the indexes on the role's links and holdings (and on `secret`), never the
// whole user or channel table; but for role 1, which walks the secret channels.
// The secret channels linked to the role, ascending: each holder of the role sees each of
// them (the holders are asked among the connected, or read within a bound, by
// channel_get_role_holders_among and _within, never as their product with the channels).
std::set<std::uint64_t> role_get_secret_channel_ids(sql_connection* connection, std::uint64_t role_id);
// The owner of each secret channel who holds the role (for role 1, which counts for every
// user, the owner of every secret channel), who sees it through the role's secret-channel bit,
// while those rows (one per channel) are at most `limit`: false past it (what was added is then
// incomplete, and the caller asks from the other side). Role 1's read stops at the bound and
// one more row; another role's reads its holders no further than that, and false also when
// they are more than `limit`. For a change on the server strand that fixes who may lose sight when
// they are fewer than the connected.
bool role_add_owner_viewers_within(sql_connection* connection, std::uint64_t role_id, std::size_t limit,
                                   channel_viewers& viewers);
// The same of the given users alone (the connected and the talkers), one statement per chunk
// of ids: when the owners outnumber the connected.
void role_add_owner_viewers_among(sql_connection* connection, std::uint64_t role_id,
                                  const std::set<std::uint64_t>& users, channel_viewers& viewers);

// Role 1 as a record, owned by nobody; empty when it is missing.
std::shared_ptr<role_data> role_get_default(sql_connection* connection);
std::shared_ptr<role_data> role_get_default();

// One role; the owner flag marks a role that user_id owns. Empty when there is none.
std::shared_ptr<role_data> role_get(sql_connection* connection, std::uint64_t role_id, std::uint64_t user_id);
std::shared_ptr<role_data> role_get(std::uint64_t role_id, std::uint64_t user_id);

// Every role (all) or only the visible ones, ordered by name.
std::vector<std::shared_ptr<role_data>> role_get_all(sql_connection* connection, std::uint64_t user_id, bool all);
std::vector<std::shared_ptr<role_data>> role_get_all(std::uint64_t user_id, bool all);

// The channels linked to the role: never muted, or muted as user_id set it.
std::vector<std::shared_ptr<channel_data>> role_get_channels(sql_connection* connection, std::uint64_t role_id);
std::vector<std::shared_ptr<channel_data>> role_get_channels(std::uint64_t role_id);
std::vector<std::shared_ptr<channel_data>> role_get_channels(sql_connection* connection, std::uint64_t role_id,
                                                             std::uint64_t user_id);
std::vector<std::shared_ptr<channel_data>> role_get_channels(std::uint64_t role_id, std::uint64_t user_id);

// The most holders a role's listing reads: each with ~4.2 KB of public keys, more than one
// answer holds.
inline constexpr std::uint64_t role_users_limit = 256;
// The first `role_users_limit` users holding the role, by name: without flags, or with
// user_id's own record marked owner and each user muted as user_id set it.
std::vector<std::shared_ptr<user_data>> role_get_users(sql_connection* connection, std::uint64_t role_id);
std::vector<std::shared_ptr<user_data>> role_get_users(std::uint64_t role_id);
std::vector<std::shared_ptr<user_data>> role_get_users(sql_connection* connection, std::uint64_t role_id,
                                                       std::uint64_t user_id);
std::vector<std::shared_ptr<user_data>> role_get_users(std::uint64_t role_id, std::uint64_t user_id);

// The role an owner created with a request of that timestamp (its nonce), and whether it is
// this request's role: every column as role_insert would write it. Empty when there is none.
std::optional<posted_row> role_find_by_nonce(sql_connection* connection, const server_add_role_request& add,
                                             std::uint64_t owner_id);
// How many roles there are.
std::uint64_t role_count(sql_connection* connection);
// Writes a new role of the owner from a creation request: the request's timestamp is the
// nonce, and a limit of 0 (none) leaves its column NULL. Answers the new id (0 when no row
// was inserted).
std::uint64_t role_insert(sql_connection* connection, const server_add_role_request& add, std::uint64_t owner_id,
                          std::uint64_t created);
// An edit's one UPDATE: `modified`, then each column the mask names, a limit written as sent
// (0 stores 0). Answers the rows changed.
std::uint32_t role_update(sql_connection* connection, const server_edit_role_request& edit, std::uint64_t modified);
// Deletes the role; its links to users and channels go by cascade. Answers the rows deleted.
std::uint32_t role_remove(sql_connection* connection, std::uint64_t role_id);

} // namespace tav
