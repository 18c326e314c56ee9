// The tables that the statements of rights, sight and audiences read, as MariaDB holds them,
// made as temporary tables (only the connection that makes them sees them, so that test
// programs sharing the database never meet), with the roles the SQLite schema seeds. Only
// connection forms can run on them: a pooled form would lease a connection that cannot see
// them.
#pragma once

#include "db/sql_connection.h"

#include <string>

namespace tav::test {

// The columns the server's schema gives them, with MariaDB's types.
inline constexpr const char* maria_permission_tables[][2] = {
    {"user", "id BIGINT UNSIGNED PRIMARY KEY, active BOOLEAN DEFAULT 1, avatar INT, created BIGINT UNSIGNED NOT "
             "NULL, dilithium_public_key VARBINARY(64) NOT NULL, ed25519_public_key VARBINARY(64) NOT NULL, hash "
             "VARBINARY(64) NOT NULL UNIQUE, hash_base58 VARCHAR(128) NOT NULL, image_hash VARBINARY(64), "
             "image_height INT UNSIGNED, image_size INT UNSIGNED, image_width INT UNSIGNED, kyber_public_key "
             "VARBINARY(64) NOT NULL, modified BIGINT UNSIGNED, name VARCHAR(64), online INT"},
    {"role", "id BIGINT UNSIGNED PRIMARY KEY, owner_id BIGINT UNSIGNED, color INT UNSIGNED, created BIGINT "
             "UNSIGNED NOT NULL, modified BIGINT UNSIGNED, name VARCHAR(64) NOT NULL UNIQUE, nonce BIGINT UNSIGNED, "
             "permissions BIGINT UNSIGNED, rank INT UNSIGNED, visible BOOLEAN DEFAULT 1, attachment_size BIGINT "
             "UNSIGNED, private_attachment_size BIGINT UNSIGNED, public_attachment_size BIGINT UNSIGNED, "
             "attachment_storage_size BIGINT UNSIGNED, attachments INT UNSIGNED, file_size BIGINT UNSIGNED, "
             "file_storage_size BIGINT UNSIGNED, message_size INT UNSIGNED"},
    {"user_role", "role_id BIGINT UNSIGNED NOT NULL, user_id BIGINT UNSIGNED NOT NULL, created BIGINT UNSIGNED NOT "
                  "NULL, PRIMARY KEY(user_id, role_id), INDEX(role_id)"},
    {"channel", "id BIGINT UNSIGNED PRIMARY KEY, owner_id BIGINT UNSIGNED NOT NULL, room_id BIGINT UNSIGNED, "
                "category VARCHAR(64), color INT UNSIGNED, created BIGINT UNSIGNED NOT NULL, description TEXT, glyph "
                "VARCHAR(64), image_hash VARBINARY(64), image_height INT UNSIGNED, image_size INT UNSIGNED, "
                "image_width INT UNSIGNED, modified BIGINT UNSIGNED, name VARCHAR(64) NOT NULL, nonce BIGINT "
                "UNSIGNED, rank INT UNSIGNED, secret BOOLEAN NOT NULL DEFAULT 0, INDEX(owner_id), INDEX(secret)"},
    {"channel_user", "channel_id BIGINT UNSIGNED NOT NULL, user_id BIGINT UNSIGNED NOT NULL, created BIGINT "
                     "UNSIGNED NOT NULL, PRIMARY KEY(channel_id, user_id)"},
    {"channel_role", "channel_id BIGINT UNSIGNED NOT NULL, role_id BIGINT UNSIGNED NOT NULL, created BIGINT "
                     "UNSIGNED NOT NULL, PRIMARY KEY(channel_id, role_id), INDEX(role_id)"},
    {"room", "id BIGINT UNSIGNED PRIMARY KEY, channel_id BIGINT UNSIGNED, owner_id BIGINT UNSIGNED NOT NULL, "
             "social_id BIGINT UNSIGNED, category VARCHAR(64), color INT UNSIGNED, created BIGINT UNSIGNED NOT NULL, "
             "description TEXT, glyph VARCHAR(64), image_hash VARBINARY(64), image_height INT UNSIGNED, image_size "
             "INT UNSIGNED, image_width INT UNSIGNED, modified BIGINT UNSIGNED, name VARCHAR(64) NOT NULL, nonce "
             "BIGINT UNSIGNED, rank INT UNSIGNED, status TINYINT UNSIGNED, type TINYINT UNSIGNED"},
    {"user_channel_state", "owner_id BIGINT UNSIGNED NOT NULL, channel_id BIGINT UNSIGNED NOT NULL, last_read_id "
                           "BIGINT UNSIGNED, muted BOOLEAN, PRIMARY KEY(owner_id, channel_id)"},
    {"user_user_state", "owner_id BIGINT UNSIGNED NOT NULL, user_id BIGINT UNSIGNED NOT NULL, last_read_id BIGINT "
                        "UNSIGNED, muted BOOLEAN, PRIMARY KEY(owner_id, user_id)"},
    {"user_room_state", "owner_id BIGINT UNSIGNED NOT NULL, room_id BIGINT UNSIGNED NOT NULL, last_read_id BIGINT "
                        "UNSIGNED, muted BOOLEAN, PRIMARY KEY(owner_id, room_id)"},
    {"user_server_state", "owner_id BIGINT UNSIGNED PRIMARY KEY, muted BOOLEAN"},
    {"fcm_token", "id BIGINT UNSIGNED PRIMARY KEY, user_id BIGINT UNSIGNED NOT NULL, created BIGINT UNSIGNED NOT "
                  "NULL, modified BIGINT UNSIGNED NOT NULL, platform TINYINT UNSIGNED, token VARCHAR(255) NOT NULL, "
                  "UNIQUE(token, user_id)"},
};

// The roles the SQLite schema seeds, as MariaDB gets them.
inline constexpr const char* maria_role_seed_sql =
    "INSERT INTO role(id, created, name, permissions, rank) VALUES (1, 1, 'Default', 483359, 100), (2, 1, 'Admin', "
    "524287, 1), (3, 1, 'User', 485407, 4)";

inline void make_maria_permission_tables(sql_connection* connection)
{
    for (const auto& [name, columns] : maria_permission_tables)
        connection->execute(std::string("CREATE TEMPORARY TABLE ") + name + " (" + columns + ")");
    connection->execute(maria_role_seed_sql);
}

// Dropped while the connection still works; a failed one takes them with it.
inline void drop_maria_permission_tables(sql_connection* connection)
{
    if (!connection->valid() || connection->has_error())
        return;
    for (const auto& [name, columns] : maria_permission_tables)
        connection->try_execute(std::string("DROP TEMPORARY TABLE IF EXISTS ") + name);
}

} // namespace tav::test
