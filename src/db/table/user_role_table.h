// Which user holds which role (user_role), written through the generic row operations. On
// the caller's leased connection, or pooled. Throws sql_exception, also for a user or role
// that does not exist (foreign keys).
#pragma once

#include <cstdint>

namespace tav {

class sql_connection;

// Gives the role to the user, or refreshes `created` when it already holds it; answers the
// changed rows.
std::uint32_t user_role_upsert(sql_connection* connection, std::uint64_t user_id, std::uint64_t role_id);
std::uint32_t user_role_upsert(std::uint64_t user_id, std::uint64_t role_id);

// Takes the role from the user; answers the removed rows (0 when it did not hold it).
std::uint32_t user_role_remove(sql_connection* connection, std::uint64_t user_id, std::uint64_t role_id);
std::uint32_t user_role_remove(std::uint64_t user_id, std::uint64_t role_id);

} // namespace tav
