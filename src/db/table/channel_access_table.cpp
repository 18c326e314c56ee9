#include "db/table/channel_access_table.h"

#include "core/test_hook.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/table/permission_sql.h"
#include "db/table/table_statement.h"

#include <algorithm>
#include <iterator>

namespace tav {
namespace {

constexpr std::string_view is_owner_sql = "SELECT 1 FROM channel WHERE id = ? AND owner_id = ?";
constexpr std::string_view role_has_permission_sql =
    "SELECT 1 FROM channel AS c INNER JOIN channel_role AS cr ON cr.channel_id = c.id INNER JOIN role AS r ON r.id "
    "= cr.role_id WHERE c.id = ? AND (r.permissions & ?) = ?";
constexpr std::string_view permissions_sql = "SELECT r.permissions FROM role AS r INNER JOIN channel_role AS cr ON "
                                             "cr.role_id = r.id WHERE cr.channel_id = ?";

// Binds the channel, then the user and the public-channel bit twice.
const std::string& public_has_permission_sql()
{
    static const std::string text =
        "SELECT 1 FROM channel AS c WHERE c.id = ? AND c.secret = 0 AND " + holds_permission_sql("?");
    return text;
}

// Binds the channel, then what sees_channel_sql binds.
const std::string& can_access_sql()
{
    static const std::string text = "SELECT 1 FROM channel AS c WHERE c.id = ? AND " + sees_channel_sql("?");
    return text;
}

// Binds the channel, then what manages_channel_sql binds.
const std::string& secret_has_permission_sql()
{
    static const std::string text =
        "SELECT 1 FROM channel AS c WHERE c.id = ? AND c.secret = 1 AND " + manages_channel_sql("?");
    return text;
}

const std::string& has_permission_sql()
{
    static const std::string text = "SELECT 1 FROM channel AS c WHERE c.id = ? AND " + manages_channel_sql("?");
    return text;
}

// Binds the channel four times, then the secret-channel bit twice. The candidates are the
// only users the rule can admit to a secret channel; the rule itself then decides.
const std::string& secret_user_ids_sql()
{
    static const std::string text =
        "SELECT DISTINCT u.id FROM ( SELECT user_id AS id FROM channel_user WHERE channel_id = ? UNION SELECT "
        "ur.user_id FROM channel_role AS cr INNER JOIN user_role AS ur ON ur.role_id = cr.role_id WHERE "
        "cr.channel_id = ? UNION SELECT owner_id FROM channel WHERE id = ? ) AS k INNER JOIN user AS u ON u.id = k.id "
        "INNER JOIN channel AS c ON c.id = ? WHERE c.secret = 1 AND " +
        sees_channel_sql("u.id");
    return text;
}

// Binds the channel, then what secret_user_ids_sql binds. A first column of 0 marks a public
// channel (one row, no ids); 1 a viewer of a secret one.
const std::string& sight_sql()
{
    static const std::string text = "SELECT 0, 0 FROM channel WHERE id = ? AND secret = 0 UNION ALL SELECT 1, s.id "
                                    "FROM ( " +
                                    secret_user_ids_sql() + " ) AS s";
    return text;
}

// Ids bound per statement of channel_get_sight_among: well under the bound parameters SQLite
// and MariaDB take, and few enough that the text stays short.
constexpr std::size_t ids_per_statement = 256;

test_hook<std::uint64_t, const std::set<std::uint64_t>*> audience_hook;

// "?,?,...": `ids` placeholders.
std::string placeholders(std::size_t ids)
{
    std::string list;
    list.reserve(ids * 2);
    for (std::size_t i = 0; i < ids; ++i)
        list += i == 0 ? "?" : ",?";
    return list;
}

// Binds the next `count` ids from `from`, advancing it.
void bind_ids(sql_statement* statement, std::set<std::uint64_t>::const_iterator& from, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, ++from)
        statement->bind(*from);
}

// Binds the channel, the channel, the `ids` candidates, then what sees_channel_sql binds of
// "u.id" (the secret-channel bit twice). A first column of 0 marks a public channel.
std::string sight_among_sql(std::size_t ids)
{
    return "SELECT 0, 0 FROM channel WHERE id = ? AND secret = 0 UNION ALL SELECT 1, u.id FROM user AS u INNER JOIN "
           "channel AS c ON c.id = ? WHERE c.secret = 1 AND u.id IN (" +
           placeholders(ids) + ") AND " + sees_channel_sql("u.id");
}

constexpr std::string_view role_user_ids_sql =
    "SELECT DISTINCT ur.user_id FROM channel_role AS cr INNER JOIN channel AS c ON c.id = cr.channel_id INNER JOIN "
    "user_role AS ur ON ur.role_id = cr.role_id WHERE cr.channel_id = ? AND cr.role_id = ? AND c.secret = 1";
constexpr std::string_view role_sight_ids_sql =
    "SELECT c.id FROM channel AS c INNER JOIN channel_role AS cr ON cr.channel_id = c.id WHERE cr.role_id = ? AND "
    "c.secret = 1 UNION SELECT c.id FROM channel AS c INNER JOIN role AS r ON r.id = ? WHERE c.owner_id = ? AND "
    "c.secret = 1 AND (r.permissions & ?) = ?";

// Binds what sees_channel_sql binds.
const std::string& hidden_ids_sql()
{
    static const std::string text = "SELECT c.id FROM channel AS c WHERE c.secret = 1 AND NOT " + sees_channel_sql("?");
    return text;
}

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
    return query_has_row(connection, public_has_permission_sql(), channel_id, user_id, open, open);
}

bool channel_can_access(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return query_has_row(connection, can_access_sql(), channel_id, user_id, user_id, user_id, user_id, secret, secret);
}

bool channel_secret_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return query_has_row(connection, secret_has_permission_sql(), channel_id, user_id, open, open, user_id, secret,
                         secret, user_id, user_id, user_id);
}

bool channel_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return query_has_row(connection, has_permission_sql(), channel_id, user_id, open, open, user_id, secret, secret,
                         user_id, user_id, user_id);
}

std::set<std::uint64_t> channel_get_secret_user_ids(sql_connection* connection, std::uint64_t channel_id)
{
    audience_hook.run(channel_id, nullptr);
    return query_id_set(connection, secret_user_ids_sql(), channel_id, channel_id, channel_id, channel_id, secret,
                        secret);
}

std::optional<std::set<std::uint64_t>> channel_get_sight(sql_connection* connection, std::uint64_t channel_id)
{
    audience_hook.run(channel_id, nullptr);
    const auto statement = sql_prepare_statement(connection, sight_sql());
    bind_values(statement.get(), channel_id, channel_id, channel_id, channel_id, channel_id, secret, secret);
    statement->run();
    std::set<std::uint64_t> ids;
    while (statement->next()) {
        if (!statement->get_bool(0))
            return std::nullopt;
        ids.insert(ids.end(), statement->get_uint64(1));
    }
    return ids;
}

std::set<std::uint64_t> channel_get_role_user_ids(sql_connection* connection, std::uint64_t channel_id,
                                                  std::uint64_t role_id)
{
    audience_hook.run(channel_id, nullptr);
    return query_id_set(connection, role_user_ids_sql, channel_id, role_id);
}

std::optional<std::set<std::uint64_t>> channel_get_sight_among(sql_connection* connection, std::uint64_t channel_id,
                                                               const std::set<std::uint64_t>& candidates)
{
    audience_hook.run(channel_id, &candidates);
    std::set<std::uint64_t> seen;
    // With no candidates the statement still tells a public channel.
    auto from = candidates.begin();
    do {
        const auto count = std::min<std::size_t>(ids_per_statement, std::distance(from, candidates.end()));
        const auto statement = sql_prepare_statement(connection, count == 0 ? std::string("SELECT 0, 0 FROM channel "
                                                                                          "WHERE id = ? AND secret = 0")
                                                                            : sight_among_sql(count));
        statement->bind(channel_id);
        if (count != 0) {
            statement->bind(channel_id);
            bind_ids(statement.get(), from, count);
            bind_values(statement.get(), secret, secret);
        }
        statement->run();
        while (statement->next()) {
            if (!statement->get_bool(0))
                return std::nullopt;
            seen.insert(statement->get_uint64(1));
        }
    } while (from != candidates.end());
    return seen;
}

std::set<std::uint64_t> channel_get_role_holders_among(sql_connection* connection, std::uint64_t role_id,
                                                       const std::set<std::uint64_t>& candidates)
{
    std::set<std::uint64_t> holders;
    for (auto from = candidates.begin(); from != candidates.end();) {
        const auto count = std::min<std::size_t>(ids_per_statement, std::distance(from, candidates.end()));
        const auto statement = sql_prepare_statement(
            connection, "SELECT user_id FROM user_role WHERE role_id = ? AND user_id IN (" + placeholders(count) + ")");
        statement->bind(role_id);
        bind_ids(statement.get(), from, count);
        for (const auto id : read_id_set(statement.get()))
            holders.insert(id);
    }
    return holders;
}

void set_channel_audience_hook(
    std::function<void(std::uint64_t channel_id, const std::set<std::uint64_t>* candidates)> hook)
{
    audience_hook.set(std::move(hook));
}

std::set<std::uint64_t> channel_get_role_sight_ids(sql_connection* connection, std::uint64_t user_id,
                                                   std::uint64_t role_id)
{
    return query_id_set(connection, role_sight_ids_sql, role_id, role_id, user_id, secret, secret);
}

std::set<std::uint64_t> channel_get_hidden_ids(sql_connection* connection, std::uint64_t user_id)
{
    return query_id_set(connection, hidden_ids_sql(), user_id, user_id, user_id, user_id, secret, secret);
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

} // namespace tav
