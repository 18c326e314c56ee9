/*
 * Gives and takes single links between a user and a role by passing column and value lists to the
 * generic upsert and delete; the forms without a connection run the same work on one lent by
 * sql_pooled.
 */
#include "db/table/user_role_table.h"

#include "core/clock.h"
#include "db/sql_pooled.h"
#include "db/sql_write.h"

namespace tav {

std::uint32_t user_role_upsert(sql_connection* connection, std::uint64_t user_id, std::uint64_t role_id)
{
    // Read on each call, so giving a role again moves `created` to the present.
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    return static_cast<std::uint32_t>(
        sql_upsert(connection, "user_role", {{user_id, "user_id"}, {role_id, "role_id"}, {now, "created"}}));
}

std::uint32_t user_role_upsert(std::uint64_t user_id, std::uint64_t role_id)
{
    return sql_pooled([&](sql_connection* connection) { return user_role_upsert(connection, user_id, role_id); });
}

std::uint32_t user_role_remove(sql_connection* connection, std::uint64_t user_id, std::uint64_t role_id)
{
    // Both columns must match, so the user's other roles stay.
    return static_cast<std::uint32_t>(
        sql_remove_where_all(connection, "user_role", {{user_id, "user_id"}, {role_id, "role_id"}}));
}

std::uint32_t user_role_remove(std::uint64_t user_id, std::uint64_t role_id)
{
    return sql_pooled([&](sql_connection* connection) { return user_role_remove(connection, user_id, role_id); });
}

} // namespace tav
