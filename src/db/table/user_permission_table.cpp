#include "db/table/user_permission_table.h"

#include "db/sql_pooled.h"
#include "db/sql_factory.h"
#include "db/sql_statement.h"
#include "db/table/role_table.h"

namespace tav {
namespace {

constexpr std::string_view has_permission_sql =
    "SELECT 1 FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? AND (r.permissions "
    "& ?) = ?";

constexpr std::string_view channel_ids_sql =
    "SELECT DISTINCT c.id FROM channel AS c WHERE c.secret = 0 OR ( c.secret = 1 AND ( ( SELECT 1 FROM channel_user "
    "WHERE channel_id = c.id AND user_id = ? ) OR ( SELECT 1 FROM channel_role AS cr INNER JOIN user_role AS ur ON "
    "ur.role_id = cr.role_id WHERE cr.channel_id = c.id AND ur.user_id = ? ) OR ( c.owner_id = ? AND ( SELECT "
    "COUNT(permissions) > 0 from role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? AND "
    "(r.permissions & ?) = ? ) ) ) )";

} // namespace

bool user_has_permission(sql_connection* connection, std::uint64_t user_id, std::uint64_t mask)
{
    const auto statement = sql_prepare_statement(connection, has_permission_sql);
    statement->bind(user_id);
    statement->bind(mask);
    statement->bind(mask);
    statement->run();
    if (statement->next())
        return true;
    return role_get_default_permissions().has(mask);
}

bool user_has_permission(sql_connection* connection, std::uint64_t user_id, const permissions& mask)
{
    return user_has_permission(connection, user_id, mask.get());
}

bool user_has_permission(std::uint64_t user_id, std::uint64_t mask)
{
    return sql_pooled([&](sql_connection* connection) { return user_has_permission(connection, user_id, mask); });
}

bool user_has_permission(std::uint64_t user_id, const permissions& mask)
{
    return user_has_permission(user_id, mask.get());
}

permissions user_get_permissions(sql_connection* connection, std::uint64_t user_id)
{
    return role_get_user_permissions(connection, user_id);
}

permissions user_get_permissions(std::uint64_t user_id)
{
    return role_get_user_permissions(user_id);
}

std::set<std::uint64_t> user_get_channel_ids(sql_connection* connection, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, channel_ids_sql);
    for (int i = 0; i < 4; ++i)
        statement->bind(user_id);
    statement->bind(permissions::secret_channel);
    statement->bind(permissions::secret_channel);
    statement->run();
    std::set<std::uint64_t> ids;
    while (statement->next())
        ids.insert(statement->get_uint64(0));
    return ids;
}

std::set<std::uint64_t> user_get_channel_ids(std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* connection) { return user_get_channel_ids(connection, user_id); });
}

} // namespace tav
