#include "db/table/file_reference_table.h"

#include "db/sql_pooled.h"
#include "db/sql_factory.h"
#include "db/sql_statement.h"

namespace tav {
namespace {

// Every column of the schema that names a stored file by its hash. A column left out here
// lets the file removal delete a file that a row still shows.
constexpr std::string_view hash_sql =
    "SELECT 1 WHERE ( EXISTS(SELECT 1 FROM room_file WHERE hash = ?) OR EXISTS(SELECT 1 FROM room_text_file WHERE "
    "hash = ?) OR EXISTS(SELECT 1 FROM user_text_file WHERE hash = ?) OR EXISTS(SELECT 1 FROM note_file WHERE hash = "
    "?) OR EXISTS(SELECT 1 FROM quantum_text_file WHERE hash = ?) OR EXISTS(SELECT 1 FROM server_text_file WHERE hash "
    "= ?) )";
constexpr int hash_placeholders = 6;

constexpr std::string_view image_hash_sql =
    "SELECT 1 WHERE ( EXISTS(SELECT 1 FROM channel WHERE image_hash = ?) OR EXISTS(SELECT 1 FROM config WHERE "
    "image_hash = ?) OR EXISTS(SELECT 1 FROM config WHERE icon_hash = ?) OR EXISTS(SELECT 1 FROM note WHERE "
    "image_hash = ?) OR EXISTS(SELECT 1 FROM note_file WHERE image_hash = ?) OR EXISTS(SELECT 1 FROM "
    "quantum_text_file WHERE image_hash = ?) OR EXISTS(SELECT 1 FROM room WHERE image_hash = ?) OR EXISTS(SELECT 1 "
    "FROM room_file WHERE image_hash = ?) OR EXISTS(SELECT 1 FROM room_folder WHERE image_hash = ?) OR EXISTS(SELECT "
    "1 FROM room_text_file WHERE image_hash = ?) OR EXISTS(SELECT 1 FROM server_text_file WHERE image_hash = ?) OR "
    "EXISTS(SELECT 1 FROM user WHERE image_hash = ?) OR EXISTS(SELECT 1 FROM user_text_file WHERE image_hash = ?) )";
constexpr int image_hash_placeholders = 13;

// Each branch binds an id, then the hash.
constexpr std::string_view held_sql =
    "SELECT 1 WHERE ( EXISTS(SELECT 1 FROM room_file WHERE owner_id = ? AND hash = ?) OR EXISTS(SELECT 1 FROM "
    "room_text_file WHERE owner_id = ? AND hash = ?) OR EXISTS(SELECT 1 FROM user_text_file WHERE owner_id = ? AND "
    "hash = ?) OR EXISTS(SELECT 1 FROM note_file WHERE owner_id = ? AND hash = ?) OR EXISTS(SELECT 1 FROM "
    "quantum_text_file WHERE owner_id = ? AND hash = ?) OR EXISTS(SELECT 1 FROM server_text_file WHERE owner_id = ? "
    "AND hash = ?) OR EXISTS(SELECT 1 FROM room_file WHERE room_id = ? AND hash = ?) OR EXISTS(SELECT 1 FROM "
    "room_text_file WHERE room_id = ? AND hash = ?) )";
constexpr int held_owner_branches = 6;
constexpr int held_room_branches = 2;

bool is_referenced(sql_connection* connection, std::string_view sql, int placeholders, std::string_view hash)
{
    const auto statement = sql_prepare_statement(connection, sql);
    for (int i = 0; i < placeholders; ++i)
        statement->bind_blob(hash);
    statement->run();
    return statement->next();
}

} // namespace

bool hash_is_held(sql_connection* connection, std::string_view hash, std::uint64_t user_id, std::uint64_t room_id)
{
    const auto statement = sql_prepare_statement(connection, held_sql);
    for (int i = 0; i < held_owner_branches + held_room_branches; ++i) {
        statement->bind(i < held_owner_branches ? user_id : room_id);
        statement->bind_blob(hash);
    }
    statement->run();
    return statement->next();
}

bool hash_is_held(std::string_view hash, std::uint64_t user_id, std::uint64_t room_id)
{
    return sql_pooled([&](sql_connection* connection) { return hash_is_held(connection, hash, user_id, room_id); });
}

bool hash_is_referenced(sql_connection* connection, std::string_view hash)
{
    return is_referenced(connection, hash_sql, hash_placeholders, hash);
}

bool hash_is_referenced(std::string_view hash)
{
    return sql_pooled([&](sql_connection* connection) { return hash_is_referenced(connection, hash); });
}

bool image_hash_is_referenced(sql_connection* connection, std::string_view hash)
{
    return is_referenced(connection, image_hash_sql, image_hash_placeholders, hash);
}

bool image_hash_is_referenced(std::string_view hash)
{
    return sql_pooled([&](sql_connection* connection) { return image_hash_is_referenced(connection, hash); });
}

} // namespace tav
