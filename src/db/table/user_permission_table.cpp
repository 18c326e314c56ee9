/*
 * Answers what a user may do and see by joining user_role to role and channel in SQL and mapping
 * the rows to records. The placeholders are positional, so the bind calls must follow the order in
 * which the SQL text uses them. The forms without a connection end in sql_pooled, which lends one
 * to the form that takes it; user_get_permissions instead forwards both of its forms to
 * role_get_user_permissions.
 */
#include "db/table/user_permission_table.h"

#include "db/sql_pooled.h"
#include "db/sql_factory.h"
#include "db/sql_statement.h"
#include "db/table/permission_sql.h"
#include "db/table/role_table.h"
#include "db/table/table_rows.h"
#include "message/channel_data.h"
#include "message/role_data.h"

namespace tav {
namespace {

// The mask is bound twice: once to cut the role's bits down to it, once to compare. With mask 6, a
// role holding 7 gives 7 & 6 = 6 and matches; two roles holding 2 and 4 give 2 and 4, so neither
// does.
constexpr std::string_view has_permission_sql =
    "SELECT 1 FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? AND (r.permissions "
    "& ?) = ?";

// Binds the user four times, then the secret-channel bit twice.
const std::string& channel_ids_sql()
{
    // Put together on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const std::string text = "SELECT DISTINCT c.id FROM channel AS c WHERE " + sees_channel_sql("?");
    return text;
}

// Binds the user six times, then the secret-channel bit twice.
const std::string& channels_sql()
{
    // The branches take public channels, those linked to a role of the user, those it is a member
    // of, and those it owns while holding the bit. UNION drops equal rows, so a public channel
    // that also has a role link comes out once. This works because each branch joins the same
    // user's state row; the LEFT JOIN keeps a channel without one, with muted NULL.
    static const std::string text =
        "SELECT c.id, c.owner_id, c.category, c.created AS created, c.description, c.glyph, c.image_hash, "
        "c.image_height, c.image_size, c.image_width, c.modified, c.name, c.rank, c.secret, ucs.muted FROM channel AS "
        "c LEFT JOIN user_channel_state AS ucs ON ucs.owner_id = ? AND c.id = ucs.channel_id WHERE c.secret = 0 UNION "
        "SELECT c.id, c.owner_id, c.category, c.created AS created, c.description, c.glyph, c.image_hash, "
        "c.image_height, c.image_size, c.image_width, c.modified, c.name, c.rank, c.secret, ucs.muted FROM channel AS "
        "c INNER JOIN channel_role AS cr ON cr.channel_id = c.id INNER JOIN user_role AS ur ON ur.role_id = "
        "cr.role_id LEFT JOIN user_channel_state AS ucs ON ucs.owner_id = ur.user_id AND c.id = ucs.channel_id WHERE "
        "ur.user_id = ? UNION SELECT c.id, c.owner_id, c.category, c.created AS created, c.description, c.glyph, "
        "c.image_hash, c.image_height, c.image_size, c.image_width, c.modified, c.name, c.rank, c.secret, ucs.muted "
        "FROM channel AS c INNER JOIN channel_user AS cu ON cu.channel_id = c.id LEFT JOIN user_channel_state AS ucs "
        "ON ucs.owner_id = cu.user_id AND c.id = ucs.channel_id WHERE cu.user_id = ? UNION SELECT c.id, c.owner_id, "
        "c.category, c.created AS created, c.description, c.glyph, c.image_hash, c.image_height, c.image_size, "
        "c.image_width, c.modified, c.name, c.rank, c.secret, ucs.muted FROM channel AS c LEFT JOIN "
        "user_channel_state AS ucs ON ucs.owner_id = ? AND c.id = ucs.channel_id WHERE c.owner_id = ? AND " +
        holds_permission_sql("?");
    return text;
}

constexpr std::string_view roles_sql =
    "SELECT r.id, r.owner_id, r.color, r.created, r.modified, r.name, r.permissions, r.rank, r.visible FROM role AS r "
    "INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? ORDER BY r.name";

} // namespace

bool user_has_permission(sql_connection* connection, std::uint64_t user_id, std::uint64_t mask)
{
    const auto statement = sql_prepare_statement(connection, has_permission_sql);
    statement->bind(user_id);
    statement->bind(mask);
    statement->bind(mask);
    statement->run();
    // One matching row is enough. Role 1 is asked only when none came, so it can add rights but
    // not take any away.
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
    const auto statement = sql_prepare_statement(connection, channel_ids_sql());
    // The first four placeholders all stand for the user; the mask values must come after them.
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

std::vector<std::shared_ptr<channel_data>> user_get_channels(sql_connection* connection, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, channels_sql());
    // In text order: the public branch's state join, the role branch, the member branch, then the
    // owner branch's state join, owner test and permission test.
    for (int i = 0; i < 6; ++i)
        statement->bind(user_id);
    statement->bind(permissions::secret_channel);
    statement->bind(permissions::secret_channel);
    statement->run();
    return read_rows(statement.get(), [](sql_query* row) { return channel_from_row(row); });
}

std::vector<std::shared_ptr<channel_data>> user_get_channels(std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* connection) { return user_get_channels(connection, user_id); });
}

std::vector<std::shared_ptr<role_data>> user_get_roles(sql_connection* connection, std::uint64_t user_id,
                                                       std::uint64_t viewer_id)
{
    const auto statement = sql_prepare_statement(connection, roles_sql);
    statement->bind(user_id);
    statement->run();
    // viewer_id is not part of the query; it only reaches role_from_row, so the same roles come
    // back whoever looks.
    return read_rows(statement.get(), [viewer_id](sql_query* row) { return role_from_row(row, viewer_id, false); });
}

std::vector<std::shared_ptr<role_data>> user_get_roles(std::uint64_t user_id, std::uint64_t viewer_id)
{
    return sql_pooled([&](sql_connection* connection) { return user_get_roles(connection, user_id, viewer_id); });
}

} // namespace tav
