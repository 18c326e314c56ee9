// What a user may do and see: whether it holds a permission mask, all its bits, the
// channels visible to it and the roles it holds. Rights come from the roles the user holds (user_role); the
// built-in role 1 answers where none of them does. Each operation has a form on the
// caller's leased connection and a pooled form that leases its own. A database failure
// throws sqlite_exception.
#pragma once

#include "core/permissions.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace tav {

class channel_data;
class role_data;
class sql_connection;

// True when one of the user's roles holds every bit of the mask (the test is per role, not
// over their union), else when role 1 holds them. Mask 0 is held by everyone.
bool user_has_permission(sql_connection* connection, std::uint64_t user_id, std::uint64_t mask);
bool user_has_permission(sql_connection* connection, std::uint64_t user_id, const permissions& mask);
bool user_has_permission(std::uint64_t user_id, std::uint64_t mask);
bool user_has_permission(std::uint64_t user_id, const permissions& mask);

// The union of the user's roles' bits, or role 1's bits when it holds no role.
permissions user_get_permissions(sql_connection* connection, std::uint64_t user_id);
permissions user_get_permissions(std::uint64_t user_id);

// Ascending ids of the channels the user may see: every public channel, and a secret one
// when the user is its member, holds a role linked to it, or owns it while holding a role
// with the secret-channel bit (as user_has_permission holds it, role 1 included).
std::set<std::uint64_t> user_get_channel_ids(sql_connection* connection, std::uint64_t user_id);
std::set<std::uint64_t> user_get_channel_ids(std::uint64_t user_id);

// The same channels as records, each with the user's muted state; in no fixed order.
std::vector<std::shared_ptr<channel_data>> user_get_channels(sql_connection* connection, std::uint64_t user_id);
std::vector<std::shared_ptr<channel_data>> user_get_channels(std::uint64_t user_id);

// The roles the user holds, by name, without their limits; the owner flag marks roles that
// viewer_id owns.
std::vector<std::shared_ptr<role_data>> user_get_roles(sql_connection* connection, std::uint64_t user_id,
                                                       std::uint64_t viewer_id);
std::vector<std::shared_ptr<role_data>> user_get_roles(std::uint64_t user_id, std::uint64_t viewer_id);

} // namespace tav
