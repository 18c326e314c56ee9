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

bool is_referenced(sql_connection* connection, std::string_view sql, int placeholders, std::string_view hash)
{
    const auto statement = sql_prepare_statement(connection, sql);
    for (int i = 0; i < placeholders; ++i)
        statement->bind_blob(hash);
    statement->run();
    return statement->next();
}

} // namespace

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
