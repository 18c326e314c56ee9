/*
 * Writes one user's muted flag and read position toward a channel, a room, another user or the
 * server, each as a single insert-or-update. Two paths lead to the tables. The functions for one
 * value pick a wording pair, from which upsert chooses the backend's text and binds the values; on
 * this path a stored read position can only grow. The functions for both values go through
 * state_upsert, which builds a column list for sql_upsert and overwrites what is stored.
 */
#include "db/table/user_state_table.h"

#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_write.h"
#include "db/table/table_statement.h"

namespace tav {
namespace {

// One statement in each backend's wording.
struct wording
{
    // Both texts must take the same values in the same order, because upsert binds one list
    // whichever text it picks.
    std::string_view maria;
    std::string_view sqlite;
};

// The flag is bound twice, for the inserted row and for the update. The update names only muted,
// so an existing last_read_id stays as it is. SQLite's ON CONFLICT names the key columns and needs
// a unique index on them; MariaDB's form reacts to any unique key.
constexpr wording channel_muted{
    "INSERT INTO user_channel_state(owner_id, channel_id, muted) VALUES(?,?,?) ON DUPLICATE KEY UPDATE muted = ?",
    "INSERT INTO user_channel_state(owner_id, channel_id, muted) VALUES(?,?,?) ON CONFLICT(owner_id, channel_id) DO "
    "UPDATE SET muted = ?"};
constexpr wording room_muted{
    "INSERT INTO user_room_state(owner_id, room_id, muted) VALUES(?,?,?) ON DUPLICATE KEY UPDATE muted = ?",
    "INSERT INTO user_room_state(owner_id, room_id, muted) VALUES(?,?,?) ON CONFLICT(owner_id, room_id) DO UPDATE "
    "SET muted = ?"};
constexpr wording user_muted{
    "INSERT INTO user_user_state(owner_id, user_id, muted) VALUES(?,?,?) ON DUPLICATE KEY UPDATE muted = ?",
    "INSERT INTO user_user_state(owner_id, user_id, muted) VALUES(?,?,?) ON CONFLICT(owner_id, user_id) DO UPDATE "
    "SET muted = ?"};
// Keyed by the owner alone, so there is one row per user and one value less to bind.
constexpr wording server_muted{
    "INSERT INTO user_server_state(owner_id, muted) VALUES(?,?) ON DUPLICATE KEY UPDATE muted = ?",
    "INSERT INTO user_server_state(owner_id, muted) VALUES(?,?) ON CONFLICT(owner_id) DO UPDATE SET muted = ?"};

// The stored id is replaced only when it is NULL or smaller.
constexpr wording channel_last_read{
    "INSERT INTO user_channel_state(owner_id, channel_id, last_read_id) VALUES(?,?,?) ON DUPLICATE KEY UPDATE "
    "last_read_id = IF(last_read_id < ? OR last_read_id IS NULL, ?, last_read_id)",
    "INSERT INTO user_channel_state(owner_id, channel_id, last_read_id) VALUES(?,?,?) ON CONFLICT(owner_id, "
    "channel_id) DO UPDATE SET last_read_id = IIF(last_read_id < ? OR last_read_id IS NULL, ?, last_read_id)"};
// The values are owner, target, the id to insert, the id to compare and the id to store. With 50
// stored, 40 gives 50 < 40, which is false, and 50 stays; 60 replaces it. NULL < 60 is NULL, not
// true, so without the IS NULL test a row whose id is NULL would never take one.
constexpr wording room_last_read{
    "INSERT INTO user_room_state(owner_id, room_id, last_read_id) VALUES(?,?,?) ON DUPLICATE KEY UPDATE "
    "last_read_id = IF(last_read_id < ? OR last_read_id IS NULL, ?, last_read_id)",
    "INSERT INTO user_room_state(owner_id, room_id, last_read_id) VALUES(?,?,?) ON CONFLICT(owner_id, room_id) DO "
    "UPDATE SET last_read_id = IIF(last_read_id < ? OR last_read_id IS NULL, ?, last_read_id)"};
// The comparison runs inside the statement, with no separate read before it, so of two ids
// reported at about the same time the greater stays in whichever order they arrive.
constexpr wording user_last_read{
    "INSERT INTO user_user_state(owner_id, user_id, last_read_id) VALUES(?,?,?) ON DUPLICATE KEY UPDATE "
    "last_read_id = IF(last_read_id < ? OR last_read_id IS NULL, ?, last_read_id)",
    "INSERT INTO user_user_state(owner_id, user_id, last_read_id) VALUES(?,?,?) ON CONFLICT(owner_id, user_id) DO "
    "UPDATE SET last_read_id = IIF(last_read_id < ? OR last_read_id IS NULL, ?, last_read_id)"};

// The order of the values is the order of the placeholders, and a value the text uses twice must
// be passed twice.
template <typename... Values>
std::uint32_t upsert(sql_connection* connection, const wording& sql, const Values&... values)
{
    const auto statement = sql_prepare_statement(connection, connection->is_maria() ? sql.maria : sql.sqlite);
    bind_values(statement.get(), values...);
    // MariaDB can count a row changed by ON DUPLICATE KEY UPDATE as 2 and an inserted one as 1, so
    // the result is not a plain number of rows.
    return static_cast<std::uint32_t>(statement->execute());
}

// Serves the tables keyed by owner and target; the server statement has no target and goes to
// upsert directly.
std::uint32_t upsert_muted(sql_connection* connection, const wording& sql, std::uint64_t owner_id,
                           std::uint64_t target_id, bool muted)
{
    return upsert(connection, sql, owner_id, target_id, muted, muted);
}

std::uint32_t upsert_last_read(sql_connection* connection, const wording& sql, std::uint64_t owner_id,
                               std::uint64_t target_id, std::uint64_t last_read_id)
{
    // For owner 7, target 3 and id 60 the bound list is 7, 3, 60, 60, 60.
    return upsert(connection, sql, owner_id, target_id, last_read_id, last_read_id, last_read_id);
}

// A state row's key, then each given value (a last_read_id of 0 as NULL).
std::uint32_t state_upsert(sql_connection* connection, sql_name table, const sql_column_value& owner,
                           const sql_column_value& target, std::optional<std::uint64_t> last_read_id,
                           std::optional<bool> muted)
{
    // Only the columns listed here reach sql_upsert, which is how an absent value leaves the
    // stored one alone. With neither value given, the list holds just the keys.
    sql_column_values columns{owner, target};
    // Tests presence, not value: a given 0 passes and becomes NULL. Both arms are wrapped in
    // sql_variant because an integer and nullptr have no common type for the conditional.
    if (last_read_id)
        columns.push_back({*last_read_id != 0 ? sql_variant(*last_read_id) : sql_variant(nullptr), "last_read_id"});
    // A given false passes too, so unmuting is written and not mistaken for no value.
    if (muted)
        columns.push_back({*muted, "muted"});
    // Nothing compares last_read_id on this path: a given 40 replaces a stored 50.
    return static_cast<std::uint32_t>(sql_upsert(connection, table, columns));
}

} // namespace

std::uint32_t user_channel_state_upsert_muted(sql_connection* connection, std::uint64_t owner_id,
                                              std::uint64_t channel_id, bool muted)
{
    return upsert_muted(connection, channel_muted, owner_id, channel_id, muted);
}

std::uint32_t user_room_state_upsert_muted(sql_connection* connection, std::uint64_t owner_id, std::uint64_t room_id,
                                           bool muted)
{
    return upsert_muted(connection, room_muted, owner_id, room_id, muted);
}

std::uint32_t user_user_state_upsert_muted(sql_connection* connection, std::uint64_t owner_id, std::uint64_t user_id,
                                           bool muted)
{
    return upsert_muted(connection, user_muted, owner_id, user_id, muted);
}

std::uint32_t user_server_state_upsert_muted(sql_connection* connection, std::uint64_t owner_id, bool muted)
{
    return upsert(connection, server_muted, owner_id, muted, muted);
}

std::uint32_t user_channel_state_upsert_last_read_id(sql_connection* connection, std::uint64_t owner_id,
                                                     std::uint64_t channel_id, std::uint64_t last_read_id)
{
    return upsert_last_read(connection, channel_last_read, owner_id, channel_id, last_read_id);
}

std::uint32_t user_room_state_upsert_last_read_id(sql_connection* connection, std::uint64_t owner_id,
                                                  std::uint64_t room_id, std::uint64_t last_read_id)
{
    return upsert_last_read(connection, room_last_read, owner_id, room_id, last_read_id);
}

std::uint32_t user_user_state_upsert_last_read_id(sql_connection* connection, std::uint64_t owner_id,
                                                  std::uint64_t user_id, std::uint64_t last_read_id)
{
    return upsert_last_read(connection, user_last_read, owner_id, user_id, last_read_id);
}

// Pooled forms.

std::uint32_t user_channel_state_upsert_muted(std::uint64_t owner_id, std::uint64_t channel_id, bool muted)
{
    // The added connection argument selects the other overload, so this does not call itself.
    // Capturing by reference is enough because the lambda has run by the time its result is
    // returned.
    return sql_pooled([&](sql_connection* c) { return user_channel_state_upsert_muted(c, owner_id, channel_id, muted); });
}

std::uint32_t user_room_state_upsert_muted(std::uint64_t owner_id, std::uint64_t room_id, bool muted)
{
    return sql_pooled([&](sql_connection* c) { return user_room_state_upsert_muted(c, owner_id, room_id, muted); });
}

std::uint32_t user_user_state_upsert_muted(std::uint64_t owner_id, std::uint64_t user_id, bool muted)
{
    return sql_pooled([&](sql_connection* c) { return user_user_state_upsert_muted(c, owner_id, user_id, muted); });
}

std::uint32_t user_server_state_upsert_muted(std::uint64_t owner_id, bool muted)
{
    return sql_pooled([&](sql_connection* c) { return user_server_state_upsert_muted(c, owner_id, muted); });
}

std::uint32_t user_channel_state_upsert_last_read_id(std::uint64_t owner_id, std::uint64_t channel_id,
                                                     std::uint64_t last_read_id)
{
    // The write runs on a connection leased for this call, so it is not part of a transaction the
    // caller has open on another one.
    return sql_pooled(
        [&](sql_connection* c) { return user_channel_state_upsert_last_read_id(c, owner_id, channel_id, last_read_id); });
}

std::uint32_t user_room_state_upsert_last_read_id(std::uint64_t owner_id, std::uint64_t room_id,
                                                  std::uint64_t last_read_id)
{
    return sql_pooled(
        [&](sql_connection* c) { return user_room_state_upsert_last_read_id(c, owner_id, room_id, last_read_id); });
}

std::uint32_t user_user_state_upsert_last_read_id(std::uint64_t owner_id, std::uint64_t user_id,
                                                  std::uint64_t last_read_id)
{
    return sql_pooled(
        [&](sql_connection* c) { return user_user_state_upsert_last_read_id(c, owner_id, user_id, last_read_id); });
}

std::uint32_t user_channel_state_upsert(sql_connection* connection, std::uint64_t owner_id, std::uint64_t channel_id,
                                        std::optional<std::uint64_t> last_read_id, std::optional<bool> muted)
{
    return state_upsert(connection, "user_channel_state", {owner_id, "owner_id"}, {channel_id, "channel_id"},
                        last_read_id, muted);
}

std::uint32_t user_room_state_upsert(sql_connection* connection, std::uint64_t owner_id, std::uint64_t room_id,
                                     std::optional<std::uint64_t> last_read_id, std::optional<bool> muted)
{
    return state_upsert(connection, "user_room_state", {owner_id, "owner_id"}, {room_id, "room_id"}, last_read_id,
                        muted);
}

std::uint32_t user_user_state_upsert(sql_connection* connection, std::uint64_t owner_id, std::uint64_t user_id,
                                     std::optional<std::uint64_t> last_read_id, std::optional<bool> muted)
{
    // owner_id is the user who holds the state, user_id the one it is about; swapping them would
    // write the other user's state.
    return state_upsert(connection, "user_user_state", {owner_id, "owner_id"}, {user_id, "user_id"}, last_read_id,
                        muted);
}

} // namespace tav
