// Who may see a channel, who may manage it or change its members, and who receives its
// notifications. A public channel is seen by every user; a secret one by its direct members,
// the holders of a role linked to it, and its owner while it holds the secret-channel
// permission. A user holds a permission as user_has_permission says: one of its roles, or
// role 1, holds every bit (bits of two roles never add up); every check here and the
// audience follow that one rule (permission_sql.h). Each takes the caller's leased
// connection; the forms without one lease their own for the call. A database failure throws
// sql_exception.
#pragma once

#include "core/permissions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace tav {

class sql_connection;

bool channel_is_owner(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id);
bool channel_is_owner(std::uint64_t channel_id, std::uint64_t user_id);

// One role linked to the channel holds every bit of the mask.
bool channel_role_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t mask);
bool channel_role_has_permission(sql_connection* connection, std::uint64_t channel_id, const permissions& mask);
bool channel_role_has_permission(std::uint64_t channel_id, std::uint64_t mask);
bool channel_role_has_permission(std::uint64_t channel_id, const permissions& mask);

// The union of the bits of the roles linked to the channel; none without such roles.
permissions channel_get_permissions(sql_connection* connection, std::uint64_t channel_id);
permissions channel_get_permissions(std::uint64_t channel_id);

// The channel is public and the user holds the public-channel permission.
bool channel_public_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id);
bool channel_public_has_permission(std::uint64_t channel_id, std::uint64_t user_id);

// The user may see the channel.
bool channel_can_access(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id);
bool channel_can_access(std::uint64_t channel_id, std::uint64_t user_id);

// The channel is secret, the user holds the secret-channel permission, and the user is its
// owner, a direct member or a role member: the right to change its members.
bool channel_secret_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id);
bool channel_secret_has_permission(std::uint64_t channel_id, std::uint64_t user_id);

// The user may manage the channel: for a public one, the user holds the public-channel
// permission; for a secret one, the test of channel_secret_has_permission.
bool channel_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id);
bool channel_has_permission(std::uint64_t channel_id, std::uint64_t user_id);

// The reads below find who may see a secret channel, or who may lose that sight, through the
// channel's or the role's own rows and indexes (its memberships, its roles' holders, its
// owner) or by the ids of users a caller already holds, never by a walk of the user table nor
// by a read of a whole audience: a fan-out asks from the smaller side, the channel's own rows
// read within a bound (the count of the connected) when they are fewer, else the connected.
// Of the candidates (the connected users a fan-out found, the talkers of a voice check), those
// who see the channel now: no value for a public channel, which every user sees; none once it
// is gone. One statement per chunk of a few hundred ids, by the rule of channel_can_access,
// so that the cost follows the candidates, never the channel's whole audience.
std::optional<std::set<std::uint64_t>> channel_get_sight_among(sql_connection* connection, std::uint64_t channel_id,
                                                               const std::set<std::uint64_t>& candidates);
// Runs, when set, in channel_get_sight_among with the candidates it asks about (also when
// channel_get_sight_within asks about the channel's own candidates): lets a test see what a
// fan-out asked. The candidates are never null. An empty hook removes it. Any thread.
void set_channel_audience_hook(
    std::function<void(std::uint64_t channel_id, const std::set<std::uint64_t>* candidates)> hook);
// Of the candidates, those who hold the role: who of the connected and the talkers saw a
// channel through a link a revoke took. One statement per chunk of ids, as above.
std::set<std::uint64_t> channel_get_role_holders_among(sql_connection* connection, std::uint64_t role_id,
                                                       const std::set<std::uint64_t>& candidates);

// What a read bounded by a count found: the ids, unless its rows name more than the bound.
struct bounded_ids
{
    // Past the bound: what was read is incomplete, ask from the other side.
    bool more = false;
    std::set<std::uint64_t> ids;
};

// Who sees the channel, read from its own rows (its owner, members and the holders of its
// linked roles, by the rule of channel_can_access) for a fan-out that would otherwise ask every
// connected user: `every_user` for a public channel, also one made public during the read;
// nobody once it is gone; else the ascending ids of those who see it, unless its rows name
// more than `limit` users: then `more`, having read at most `limit` and one rows of each kind.
// Rows are counted as read: `more` also when the members, or the holders (a user holding two
// linked roles is two rows), are more than `limit` rows though fewer users, and when the
// owner, the members and the holders together are more than `limit` users. So a channel of
// three members costs three ids, whoever else is connected.
struct channel_sight_within
{
    bool every_user = false;
    bounded_ids seen;
};
channel_sight_within channel_get_sight_within(sql_connection* connection, std::uint64_t channel_id,
                                              std::size_t limit);
// The holders of the role while they are at most `limit`: who may have seen a channel through
// a link a change takes, read from the role's own rows when they are fewer than the connected.
bounded_ids channel_get_role_holders_within(sql_connection* connection, std::uint64_t role_id, std::size_t limit);
// The secret channels the user may see through the role: those linked to it and, when the
// role holds the secret-channel bit, those the user owns. What taking the role costs.
std::set<std::uint64_t> channel_get_role_sight_ids(sql_connection* connection, std::uint64_t user_id,
                                                   std::uint64_t role_id);
// Ascending ids of the secret channels the user may not see: what an administrator stops
// seeing once demoted. Walks the secret channels.
std::set<std::uint64_t> channel_get_hidden_ids(sql_connection* connection, std::uint64_t user_id);

} // namespace tav
