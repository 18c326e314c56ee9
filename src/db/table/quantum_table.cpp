/*
 * Keeps the rows of quantum conversations and of their members, and lists the members as users.
 * Upserts insert a row or else move only its `modified`; touches change rows that already exist
 * and never add one. The functions that take a connection do the work, and the forms without one
 * lease a connection and call them. Values are bound by position, so a statement's text and its
 * bind_values call must be changed together.
 */
#include "db/table/quantum_table.h"

#include "core/clock.h"
#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "message/user/user_data.h"

namespace tav {
namespace {

// A conflict leaves `created` as it was. Both dialects keep the same four placeholders in the same
// order, so that one bind call serves either.
constexpr std::string_view maria_upsert_sql = "INSERT INTO quantum(id, created, modified) VALUES(?,?,?) ON DUPLICATE "
                                              "KEY UPDATE modified = ? RETURNING id";
// With no conflict target named, the clause answers any uniqueness conflict, as the MariaDB form
// does.
constexpr std::string_view sqlite_upsert_sql =
    "INSERT INTO quantum(id, created, modified) VALUES(?,?,?) ON CONFLICT DO UPDATE SET modified = ? RETURNING id";
constexpr std::string_view remove_all_sql = "DELETE FROM quantum";
// No RETURNING here, unlike the conversation's upsert: the caller gets the count from execute
// instead of an id.
constexpr std::string_view maria_user_upsert_sql = "INSERT INTO quantum_user(quantum_id, user_id, created, modified) "
                                                   "VALUES(?,?,?,?) ON DUPLICATE KEY UPDATE modified = ?";
constexpr std::string_view sqlite_user_upsert_sql = "INSERT INTO quantum_user(quantum_id, user_id, created, "
                                                    "modified) VALUES(?,?,?,?) ON CONFLICT DO UPDATE SET modified = ?";
constexpr std::string_view user_ids_sql = "SELECT DISTINCT user_id FROM quantum_user WHERE quantum_id = ?";
// The condition on qu.quantum_id drops users without a membership row, so the LEFT JOIN yields
// members only. `u.name IS NULL` is 0 for a named user and 1 otherwise, which puts the nameless
// last, and the limit cuts after that ordering.
constexpr std::string_view users_sql =
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, u.hash, u.image_hash, "
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name FROM user AS u LEFT JOIN "
    "quantum_user AS qu ON qu.user_id = u.id WHERE qu.quantum_id = ? ORDER BY u.name IS NULL, u.name "
    "LIMIT ?";
// The excluded user adds a placeholder between the conversation's id and the limit. Keep the
// column list equal to the one in users_sql, since both results go through read_users.
constexpr std::string_view other_users_sql =
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, u.hash, u.image_hash, "
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name FROM user AS u LEFT JOIN "
    "quantum_user AS qu ON qu.user_id = u.id WHERE qu.quantum_id = ? AND qu.user_id != ? ORDER BY u.name IS NULL, "
    "u.name LIMIT ?";

std::uint64_t now_ms()
{
    return static_cast<std::uint64_t>(system_milliseconds());
}

// The statement must arrive with its values bound, as it is run here. `user_id` is passed on to
// user_from_row for each row and does not filter anything.
std::vector<std::shared_ptr<user_data>> read_users(sql_statement* statement, std::uint64_t user_id)
{
    statement->run();
    return read_rows(statement, [user_id](sql_query* row) { return user_from_row(row, user_id); });
}

} // namespace

std::uint64_t quantum_upsert(sql_connection* connection, std::uint64_t quantum_id)
{
    // One clock reading serves all three times, so a new row has `created` equal to `modified`.
    // Conversation 7 upserted at 1000 and again at 5000 ends with `created` 1000 and `modified`
    // 5000.
    const auto now = now_ms();
    const auto statement = sql_prepare_statement(connection, connection->is_maria() ? maria_upsert_sql
                                                                                    : sqlite_upsert_sql);
    bind_values(statement.get(), quantum_id, now, now, now);
    // RETURNING gives the id on the insert and on the update alike, so a refreshed conversation
    // answers its id too.
    return first_uint64(statement.get());
}

std::uint32_t quantum_remove_all(sql_connection* connection)
{
    // Nothing to bind: the statement has no condition and takes every conversation.
    const auto query = sql_prepare_query(connection, remove_all_sql);
    return static_cast<std::uint32_t>(query->execute());
}

std::uint32_t quantum_remove(sql_connection* connection, std::uint64_t quantum_id)
{
    // A column and its value are written value first, then name; the other helper calls here do
    // the same.
    return static_cast<std::uint32_t>(sql_remove_where(connection, "quantum", {quantum_id, "id"}));
}

std::uint64_t quantum_get_created(sql_connection* connection, std::uint64_t quantum_id)
{
    return select_uint64_by(connection, "quantum", "created", {quantum_id, "id"});
}

// The time comes from the caller, so the conversation and a membership can be stamped with the
// same value.
std::uint32_t quantum_touch(sql_connection* connection, std::uint64_t quantum_id, std::uint64_t modified)
{
    return static_cast<std::uint32_t>(
        sql_update_column_where(connection, "quantum", {modified, "modified"}, {quantum_id, "id"}));
}

std::uint32_t quantum_user_touch(sql_connection* connection, std::uint64_t quantum_id, std::uint64_t user_id,
                                 std::uint64_t modified)
{
    // Both conditions are needed: the conversation alone would refresh all its members, the user
    // alone all of that user's memberships.
    return static_cast<std::uint32_t>(sql_update_column_where_all(
        connection, "quantum_user", {modified, "modified"}, {{quantum_id, "quantum_id"}, {user_id, "user_id"}}));
}

std::uint32_t quantum_user_upsert(sql_connection* connection, std::uint64_t quantum_id, std::uint64_t user_id)
{
    const auto now = now_ms();
    const auto statement = sql_prepare_statement(connection, connection->is_maria() ? maria_user_upsert_sql
                                                                                    : sqlite_user_upsert_sql);
    // The last three are `created`, `modified` and the `modified` of the update branch.
    bind_values(statement.get(), quantum_id, user_id, now, now, now);
    // MariaDB counts an insert as 1 and a duplicate-key update as 2, so do not read the answer as
    // a number of members.
    return static_cast<std::uint32_t>(statement->execute());
}

// Takes away the membership row only; the conversation stays, even when its last member goes.
std::uint32_t quantum_user_remove(sql_connection* connection, std::uint64_t quantum_id, std::uint64_t user_id)
{
    return static_cast<std::uint32_t>(
        sql_remove_where_all(connection, "quantum_user", {{quantum_id, "quantum_id"}, {user_id, "user_id"}}));
}

// Neither ordered nor limited, unlike the listings of users, so callers must not rely on the order
// of the ids.
std::vector<std::uint64_t> quantum_user_get_user_ids(sql_connection* connection, std::uint64_t quantum_id)
{
    const auto statement = sql_prepare_statement(connection, user_ids_sql);
    bind_values(statement.get(), quantum_id);
    statement->run();
    return read_rows(statement.get(), [](sql_query* row) { return row->get_uint64(0); });
}

std::vector<std::shared_ptr<user_data>> quantum_user_get_users(sql_connection* connection, std::uint64_t quantum_id)
{
    const auto statement = sql_prepare_statement(connection, users_sql);
    bind_values(statement.get(), quantum_id, quantum_users_limit);
    // 0 stands for no requester, so that no member is marked as owner.
    return read_users(statement.get(), 0);
}

std::vector<std::shared_ptr<user_data>> quantum_user_get_users(sql_connection* connection, std::uint64_t quantum_id,
                                                               std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, other_users_sql);
    // The order follows other_users_sql: conversation, excluded user, limit.
    bind_values(statement.get(), quantum_id, user_id, quantum_users_limit);
    return read_users(statement.get(), user_id);
}

// Pooled forms.

std::uint64_t quantum_upsert(std::uint64_t quantum_id)
{
    // Passing the connection picks the leased overload, so this does not call itself. Each pooled
    // call leases on its own; work that must share one connection has to use the leased forms.
    return sql_pooled([&](sql_connection* c) { return quantum_upsert(c, quantum_id); });
}

std::uint32_t quantum_remove_all()
{
    return sql_pooled([&](sql_connection* c) { return quantum_remove_all(c); });
}

std::uint32_t quantum_user_upsert(std::uint64_t quantum_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_user_upsert(c, quantum_id, user_id); });
}

std::uint32_t quantum_user_remove(std::uint64_t quantum_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_user_remove(c, quantum_id, user_id); });
}

std::vector<std::uint64_t> quantum_user_get_user_ids(std::uint64_t quantum_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_user_get_user_ids(c, quantum_id); });
}

std::vector<std::shared_ptr<user_data>> quantum_user_get_users(std::uint64_t quantum_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_user_get_users(c, quantum_id); });
}

std::vector<std::shared_ptr<user_data>> quantum_user_get_users(std::uint64_t quantum_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_user_get_users(c, quantum_id, user_id); });
}

} // namespace tav
