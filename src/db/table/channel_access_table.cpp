#include "db/table/channel_access_table.h"

#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/table/table_statement.h"

namespace tav {
namespace {

constexpr std::string_view is_owner_sql = "SELECT 1 FROM channel WHERE id = ? AND owner_id = ?";
constexpr std::string_view role_has_permission_sql =
    "SELECT 1 FROM channel AS c INNER JOIN channel_role AS cr ON cr.channel_id = c.id INNER JOIN role AS r ON r.id "
    "= cr.role_id WHERE c.id = ? AND (r.permissions & ?) = ?";
constexpr std::string_view permissions_sql = "SELECT r.permissions FROM role AS r INNER JOIN channel_role AS cr ON "
                                             "cr.role_id = r.id WHERE cr.channel_id = ?";
constexpr std::string_view public_has_permission_sql =
    "SELECT 1 FROM channel AS c INNER JOIN user_role AS ur ON ur.user_id = ? INNER JOIN role AS r ON r.id = "
    "ur.role_id WHERE c.id = ? AND secret = 0 AND (r.permissions & ?) = ?";
constexpr std::string_view can_access_sql =
    "SELECT 1 FROM channel AS c WHERE c.id = ? AND ( c.secret = 0 OR ( c.secret = 1 AND ( ( SELECT 1 FROM "
    "channel_user WHERE channel_id = ? AND user_id = ? ) OR ( SELECT 1 FROM channel_role AS cr INNER JOIN user_role "
    "AS ur ON ur.role_id = cr.role_id WHERE cr.channel_id = ? AND ur.user_id = ? ) OR ( c.owner_id = ? AND ( SELECT "
    "COUNT(permissions) > 0 from role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? AND "
    "(r.permissions & ?) = ? ) ) ) ) )";
constexpr std::string_view secret_has_permission_sql =
    "SELECT 1 FROM channel AS c INNER JOIN user_role AS ur ON ur.user_id = ? INNER JOIN role AS r ON r.id = "
    "ur.role_id WHERE c.id = ? AND c.secret = 1 AND (r.permissions & ?) = ? AND ( c.owner_id = ? OR ( SELECT 1 FROM "
    "channel_user WHERE channel_id = ? AND user_id = ? ) OR ( SELECT 1 FROM channel_role AS cr INNER JOIN user_role "
    "AS ur ON ur.role_id = cr.role_id WHERE cr.channel_id = ? AND ur.user_id = ? ) )";
constexpr std::string_view has_permission_sql =
    "SELECT 1 FROM channel AS c INNER JOIN user_role AS ur ON ur.user_id = ? INNER JOIN role AS r ON r.id = "
    "ur.role_id WHERE c.id = ? AND ( c.secret = 0 AND (r.permissions & ?) = ? OR ( c.secret = 1 AND (r.permissions "
    "& ?) = ? AND ( c.owner_id = ? OR ( SELECT 1 FROM channel_user WHERE channel_id = ? AND user_id = ? ) OR ( "
    "SELECT 1 FROM channel_role AS cr INNER JOIN user_role AS ur ON ur.role_id = cr.role_id WHERE cr.channel_id = ? "
    "AND ur.user_id = ? ) ) ) )";
constexpr std::string_view user_ids_sql =
    "SELECT DISTINCT u.id FROM user as u INNER JOIN channel AS c ON c.id = ? WHERE ( c.secret = 0 OR ( c.secret = 1 "
    "AND ( ( SELECT 1 FROM channel_user WHERE channel_id = c.id AND user_id = u.id ) OR ( SELECT 1 FROM channel_role "
    "AS cr INNER JOIN user_role AS ur ON ur.role_id = cr.role_id WHERE cr.channel_id = c.id AND ur.user_id = u.id ) "
    "OR ( c.owner_id = u.id AND ( SELECT COUNT(permissions) > 0 from role AS r INNER JOIN user_role AS ur ON "
    "ur.role_id = r.id WHERE ur.user_id = u.id AND (r.permissions & ?) = ? ) ) ) ) )";

constexpr auto secret = permissions::secret_channel;
constexpr auto open = permissions::public_channel;

} // namespace

bool channel_is_owner(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return query_has_row(connection, is_owner_sql, channel_id, user_id);
}

bool channel_role_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t mask)
{
    return query_has_row(connection, role_has_permission_sql, channel_id, mask, mask);
}

bool channel_role_has_permission(sql_connection* connection, std::uint64_t channel_id, const permissions& mask)
{
    return channel_role_has_permission(connection, channel_id, mask.get());
}

permissions channel_get_permissions(sql_connection* connection, std::uint64_t channel_id)
{
    const auto statement = sql_prepare_statement(connection, permissions_sql);
    bind_values(statement.get(), channel_id);
    statement->run();
    permissions result;
    while (statement->next())
        result.add(statement->get_uint64(0));
    return result;
}

bool channel_public_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return query_has_row(connection, public_has_permission_sql, user_id, channel_id, open, open);
}

bool channel_can_access(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return query_has_row(connection, can_access_sql, channel_id, channel_id, user_id, channel_id, user_id, user_id, user_id, secret,
                secret);
}

bool channel_secret_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return query_has_row(connection, secret_has_permission_sql, user_id, channel_id, secret, secret, user_id, channel_id, user_id, channel_id,
                user_id);
}

bool channel_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return query_has_row(connection, has_permission_sql, user_id, channel_id, open, open, secret, secret, user_id, channel_id, user_id,
                channel_id, user_id);
}

std::set<std::uint64_t> channel_get_user_ids(sql_connection* connection, std::uint64_t channel_id)
{
    const auto statement = sql_prepare_statement(connection, user_ids_sql);
    bind_values(statement.get(), channel_id, secret, secret);
    return read_id_set(statement.get());
}

// Pooled forms.

bool channel_is_owner(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_is_owner(c, channel_id, user_id); });
}

bool channel_role_has_permission(std::uint64_t channel_id, std::uint64_t mask)
{
    return sql_pooled([&](sql_connection* c) { return channel_role_has_permission(c, channel_id, mask); });
}

bool channel_role_has_permission(std::uint64_t channel_id, const permissions& mask)
{
    return channel_role_has_permission(channel_id, mask.get());
}

permissions channel_get_permissions(std::uint64_t channel_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_get_permissions(c, channel_id); });
}

bool channel_public_has_permission(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_public_has_permission(c, channel_id, user_id); });
}

bool channel_can_access(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_can_access(c, channel_id, user_id); });
}

bool channel_secret_has_permission(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_secret_has_permission(c, channel_id, user_id); });
}

bool channel_has_permission(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_has_permission(c, channel_id, user_id); });
}

std::set<std::uint64_t> channel_get_user_ids(std::uint64_t channel_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_get_user_ids(c, channel_id); });
}

} // namespace tav
