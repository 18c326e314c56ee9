#include "db/table/fcm_token_table.h"

#include "core/permissions.h"
#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_savepoint.h"
#include "db/table/permission_sql.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"

namespace tav {
namespace {

// A registration counts from when it was answered, which a write that waited for a lock lands
// after: an older stamp never replaces a newer one, nor the device and platform registered with
// it. The row's old values are read by every assignment (MariaDB's see those left of them, so
// `modified` goes last).
constexpr std::string_view maria_upsert_sql =
    "INSERT INTO fcm_token(user_id, created, device_id, modified, platform, token) VALUES(?,?,?,?,?,?) ON DUPLICATE "
    "KEY UPDATE device_id = IF(VALUES(modified) >= modified, VALUES(device_id), device_id), platform = "
    "IF(VALUES(modified) >= modified, VALUES(platform), platform), modified = GREATEST(modified, VALUES(modified)) "
    "RETURNING id";
constexpr std::string_view sqlite_upsert_sql =
    "INSERT INTO fcm_token(user_id, created, device_id, modified, platform, token) VALUES(?,?,?,?,?,?) ON "
    "CONFLICT(token, user_id) DO UPDATE SET device_id = CASE WHEN excluded.modified >= modified THEN "
    "excluded.device_id ELSE device_id END, platform = CASE WHEN excluded.modified >= modified THEN "
    "excluded.platform ELSE platform END, modified = MAX(modified, excluded.modified) RETURNING id";
constexpr std::string_view remove_sql = "DELETE FROM fcm_token WHERE token = ?";
constexpr std::string_view remove_user_sql = "DELETE FROM fcm_token WHERE user_id = ?";
// The inner lists are derived tables: MariaDB takes no LIMIT in an IN subquery, nor the
// table it deletes from. Both read the user's own rows only, which these trims keep few.
constexpr std::string_view trim_device_sql =
    "DELETE FROM fcm_token WHERE user_id = ? AND device_id = ? AND id NOT IN (SELECT id FROM (SELECT id FROM "
    "fcm_token WHERE user_id = ? AND device_id = ? ORDER BY modified DESC, id DESC LIMIT ?) AS kept)";
constexpr std::string_view trim_devices_sql =
    "DELETE FROM fcm_token WHERE user_id = ? AND device_id NOT IN (SELECT device_id FROM (SELECT device_id FROM "
    "fcm_token WHERE user_id = ? GROUP BY device_id ORDER BY MAX(modified) DESC, MAX(id) DESC LIMIT ?) AS kept)";
constexpr std::string_view user_tokens_sql =
    "SELECT ft.platform, ft.token, u.id, u.ed25519_public_key, u.hash FROM fcm_token AS ft INNER JOIN user AS u ON "
    "u.id = ft.user_id WHERE u.id = ? AND u.active = 1 AND ft.platform BETWEEN 1 AND 2 AND NOT EXISTS (SELECT 1 FROM "
    "user_user_state WHERE owner_id = u.id AND user_id = ? AND muted = 1) AND NOT EXISTS (SELECT 1 FROM "
    "user_server_state WHERE owner_id = u.id AND muted = 1)";
constexpr std::string_view room_tokens_sql =
    "SELECT * FROM (SELECT ft.platform, ft.token, u.id, u.ed25519_public_key, u.hash, RANK() OVER (PARTITION BY "
    "ft.token ORDER BY ft.modified DESC) rank FROM fcm_token AS ft INNER JOIN user AS u ON u.id = ft.user_id WHERE "
    "u.active = 1 AND ft.platform BETWEEN 1 AND 2 AND NOT EXISTS (SELECT 1 FROM user_user_state WHERE owner_id = u.id AND user_id = ? "
    "AND muted = 1) AND NOT EXISTS (SELECT 1 FROM user_room_state WHERE owner_id = u.id AND room_id = ? AND muted = "
    "1) AND NOT EXISTS (SELECT 1 FROM user_channel_state WHERE owner_id = u.id AND channel_id = ? AND muted = 1) AND "
    "NOT EXISTS (SELECT 1 FROM user_server_state WHERE owner_id = u.id AND muted = 1)) AS sq WHERE rank = 1";
// Binds what room_tokens_sql binds, the room again, then the secret-channel bit twice. Only
// who sees the room's channel by the rule of every channel check: a room's or a channel's
// owner no more than anyone else. A token counts for its latest registration alone, ranked
// before sight is asked: a device now signed in as someone who may not see the room must not
// show its alert for the account that held the device before.
const std::string& secret_room_tokens_sql()
{
    static const std::string text =
        "SELECT ft.platform, ft.token, u.id, u.ed25519_public_key, u.hash FROM (SELECT platform, token, user_id, "
        "RANK() OVER (PARTITION BY token ORDER BY modified DESC) rank FROM fcm_token) AS ft INNER JOIN user AS u ON "
        "u.id = ft.user_id WHERE ft.rank = 1 AND u.active = 1 AND ft.platform BETWEEN 1 AND 2 AND NOT EXISTS (SELECT "
        "1 FROM user_user_state WHERE owner_id = u.id AND user_id = ? AND muted = 1) AND NOT EXISTS (SELECT 1 FROM "
        "user_room_state WHERE owner_id = u.id AND room_id = ? AND muted = 1) AND NOT EXISTS (SELECT 1 FROM "
        "user_channel_state WHERE owner_id = u.id AND channel_id = ? AND muted = 1) AND NOT EXISTS (SELECT 1 FROM "
        "user_server_state WHERE owner_id = u.id AND muted = 1) AND EXISTS (SELECT 1 FROM room AS r INNER JOIN "
        "channel AS c ON c.id = r.channel_id WHERE r.id = ? AND " +
        sees_channel_sql("u.id") + ")";
    return text;
}

// Columns 0-4 of every token list: platform, token, the user's id, Ed25519 key and hash.
std::vector<push_token> fetch(sql_statement* statement)
{
    statement->run();
    return read_rows(statement, [](sql_query* row) {
        push_token token;
        token.platform = row->get_uint8(0);
        token.token = row->get_string_view(1);
        token.user_id = row->get_uint64(2);
        token.ed25519_public_key = row->get_string_view(3);
        token.hash = row->get_string_view(4);
        return token;
    });
}

} // namespace

std::uint64_t fcm_token_upsert(sql_connection* connection, std::string_view token, std::uint64_t user_id,
                               std::uint32_t device_id, std::uint8_t platform, std::uint64_t registered)
{
    const auto platform_value = static_cast<std::int32_t>(platform);
    // The three statements are one change: a refused trim keeps no token, and they wait for
    // another's lock once.
    sql_savepoint change(connection, "fcm_token_upsert");
    // Each statement is finished before the next runs on the connection.
    const std::uint64_t id =
        query_uint64(connection, connection->is_maria() ? maria_upsert_sql : sqlite_upsert_sql, user_id, registered,
                     device_id, registered, platform_value, token);
    execute_change(connection, trim_device_sql, user_id, device_id, user_id, device_id, fcm_tokens_per_device);
    execute_change(connection, trim_devices_sql, user_id, user_id, fcm_devices_per_user);
    change.release();
    return id;
}

std::int32_t fcm_token_remove(sql_connection* connection, std::string_view token)
{
    const auto statement = sql_prepare_statement(connection, remove_sql);
    bind_values(statement.get(), token);
    return statement->execute();
}

std::int32_t fcm_token_remove_user(sql_connection* connection, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, remove_user_sql);
    bind_values(statement.get(), user_id);
    return statement->execute();
}

std::vector<push_token> fcm_token_get_user_tokens(sql_connection* connection, std::uint64_t user_id,
                                                  std::uint64_t sender_id)
{
    const auto statement = sql_prepare_statement(connection, user_tokens_sql);
    bind_values(statement.get(), user_id, sender_id);
    return fetch(statement.get());
}

std::vector<push_token> fcm_token_get_room_tokens(sql_connection* connection, std::uint64_t channel_id,
                                                  std::uint64_t room_id, std::uint64_t sender_id)
{
    const auto statement = sql_prepare_statement(connection, room_tokens_sql);
    bind_values(statement.get(), sender_id, room_id, channel_id);
    return fetch(statement.get());
}

std::vector<push_token> fcm_token_get_secret_room_tokens(sql_connection* connection, std::uint64_t channel_id,
                                                         std::uint64_t room_id, std::uint64_t sender_id)
{
    const auto statement = sql_prepare_statement(connection, secret_room_tokens_sql());
    bind_values(statement.get(), sender_id, room_id, channel_id, room_id, permissions::secret_channel,
                permissions::secret_channel);
    return fetch(statement.get());
}

// Pooled forms.

std::uint64_t fcm_token_upsert(std::string_view token, std::uint64_t user_id, std::uint32_t device_id,
                               std::uint8_t platform, std::uint64_t registered)
{
    return sql_pooled(
        [&](sql_connection* c) { return fcm_token_upsert(c, token, user_id, device_id, platform, registered); });
}

std::int32_t fcm_token_remove(std::string_view token)
{
    return sql_pooled([&](sql_connection* c) { return fcm_token_remove(c, token); });
}

std::vector<push_token> fcm_token_get_user_tokens(std::uint64_t user_id, std::uint64_t sender_id)
{
    return sql_pooled([&](sql_connection* c) { return fcm_token_get_user_tokens(c, user_id, sender_id); });
}

std::vector<push_token> fcm_token_get_room_tokens(std::uint64_t channel_id, std::uint64_t room_id,
                                                  std::uint64_t sender_id)
{
    return sql_pooled([&](sql_connection* c) { return fcm_token_get_room_tokens(c, channel_id, room_id, sender_id); });
}

std::vector<push_token> fcm_token_get_secret_room_tokens(std::uint64_t channel_id, std::uint64_t room_id,
                                                         std::uint64_t sender_id)
{
    return sql_pooled(
        [&](sql_connection* c) { return fcm_token_get_secret_room_tokens(c, channel_id, room_id, sender_id); });
}

} // namespace tav
