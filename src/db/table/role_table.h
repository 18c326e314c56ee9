// Permission reads of the role table: whether a role holds a mask, the built-in default
// role's bits (role 1, which stands for a user holding no role) and the union of a user's
// roles. Each has a form on the caller's leased connection and a pooled form that leases its
// own. Nothing here writes. A database failure throws sqlite_exception.
#pragma once

#include "core/permissions.h"

#include <cstdint>
#include <set>

namespace tav {

class sql_connection;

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

// The channels linked to the role, ascending.
std::set<std::uint64_t> role_get_channel_ids(sql_connection* connection, std::uint64_t role_id);
std::set<std::uint64_t> role_get_channel_ids(std::uint64_t role_id);

} // namespace tav
