#include "db/table/role_table.h"

#include "db/sql_pooled.h"
#include "db/sql_factory.h"
#include "db/sql_statement.h"

namespace tav {
namespace {

constexpr std::string_view has_permission_sql = "SELECT 1 FROM role WHERE id = ? AND (permissions & ?) = ?";
constexpr std::string_view permissions_sql = "SELECT permissions FROM role WHERE id = ?";
constexpr std::string_view user_permissions_sql =
    "SELECT r.permissions FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ?";
constexpr std::string_view channel_ids_sql =
    "SELECT DISTINCT c.id FROM channel AS c INNER JOIN channel_role AS cr ON cr.channel_id = c.id WHERE cr.role_id = ?";

} // namespace

bool role_has_permission(sql_connection* connection, std::uint64_t role_id, std::uint64_t mask)
{
    const auto statement = sql_prepare_statement(connection, has_permission_sql);
    statement->bind(role_id);
    statement->bind(mask);
    statement->bind(mask);
    statement->run();
    return statement->next();
}

bool role_has_permission(sql_connection* connection, std::uint64_t role_id, const permissions& mask)
{
    return role_has_permission(connection, role_id, mask.get());
}

bool role_has_permission(std::uint64_t role_id, std::uint64_t mask)
{
    return sql_pooled([&](sql_connection* connection) { return role_has_permission(connection, role_id, mask); });
}

bool role_has_permission(std::uint64_t role_id, const permissions& mask)
{
    return role_has_permission(role_id, mask.get());
}

permissions role_get_default_permissions(sql_connection* connection)
{
    const auto statement = sql_prepare_statement(connection, permissions_sql);
    statement->bind(default_role_id);
    statement->run();
    permissions result;
    while (statement->next())
        result.add(statement->get_uint64(0));
    return result;
}

permissions role_get_default_permissions()
{
    return sql_pooled([&](sql_connection* connection) { return role_get_default_permissions(connection); });
}

permissions role_get_user_permissions(sql_connection* connection, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, user_permissions_sql);
    statement->bind(user_id);
    statement->run();
    if (!statement->next())
        return role_get_default_permissions();

    permissions result;
    do
        result.add(statement->get_uint64(0));
    while (statement->next());
    return result;
}

permissions role_get_user_permissions(std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* connection) { return role_get_user_permissions(connection, user_id); });
}

std::set<std::uint64_t> role_get_channel_ids(sql_connection* connection, std::uint64_t role_id)
{
    const auto statement = sql_prepare_statement(connection, channel_ids_sql);
    statement->bind(role_id);
    statement->run();
    std::set<std::uint64_t> ids;
    while (statement->next())
        ids.insert(statement->get_uint64(0));
    return ids;
}

std::set<std::uint64_t> role_get_channel_ids(std::uint64_t role_id)
{
    return sql_pooled([&](sql_connection* connection) { return role_get_channel_ids(connection, role_id); });
}

} // namespace tav
