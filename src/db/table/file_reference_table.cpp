#include "db/table/file_reference_table.h"

#include "db/sql_pooled.h"
#include "db/sql_factory.h"
#include "db/sql_connection.h"
#include "db/sql_statement.h"

#include <iterator>
#include <span>
#include <string>

namespace tav {
namespace {

// A column of the schema that names a stored file by its digest.
struct digest_column
{
    std::string_view table;
    std::string_view column;
};

// Every such column. A column left out here lets the file removal delete a file that a row
// still shows. Each has its index (named idx_<table>_<column>, as in the schema): the removal
// asks once per file, and an unindexed column would have each question read its table whole.
constexpr digest_column file_columns[] = {
    {"room_file", "hash"}, {"room_text_file", "hash"},    {"user_text_file", "hash"},
    {"note_file", "hash"}, {"quantum_text_file", "hash"}, {"server_text_file", "hash"},
};
constexpr digest_column image_columns[] = {
    {"channel", "image_hash"},        {"config", "image_hash"},         {"config", "icon_hash"},
    {"note", "image_hash"},           {"note_file", "image_hash"},      {"quantum_text_file", "image_hash"},
    {"room", "image_hash"},           {"room_file", "image_hash"},      {"room_folder", "image_hash"},
    {"room_text_file", "image_hash"}, {"server_text_file", "image_hash"}, {"user", "image_hash"},
    {"user_text_file", "image_hash"},
};

// MariaDB indexes a BLOB column only by a prefix: a whole SHA-512 digest.
constexpr int digest_prefix_bytes = 64;

// One query: whether any of `count` row searches finds a row; `search(i)` is the i-th, as
// "<table> WHERE <condition>".
template <class Search>
std::string any_row_sql(std::size_t count, const Search& search)
{
    std::string text = "SELECT 1 WHERE ( ";
    for (std::size_t i = 0; i < count; ++i) {
        text += i == 0 ? "EXISTS(SELECT 1 FROM " : " OR EXISTS(SELECT 1 FROM ";
        text += search(i);
        text += ")";
    }
    return text + " )";
}

// Whether any of the columns holds the bound bytes (one placeholder each).
std::string any_column_names(std::span<const digest_column> columns)
{
    return any_row_sql(columns.size(), [&](std::size_t i) {
        return std::string(columns[i].table).append(" WHERE ").append(columns[i].column).append(" = ?");
    });
}

const std::string& hash_sql()
{
    static const std::string text = any_column_names(file_columns);
    return text;
}

const std::string& image_hash_sql()
{
    static const std::string text = any_column_names(image_columns);
    return text;
}

// One branch of the held check: a row of `table` whose `key` is the caller's (the user, or the
// room for a room's uploads) names the digest. Each is searched by its index on (key, hash),
// named idx_<table>_<key>_hash as in the schema: by the digest alone, a branch would read
// every row of other users that names it, and the answer's time would tell how widely a file
// is shared.
struct held_branch
{
    std::string_view table;
    std::string_view key;
    bool room;
};

constexpr held_branch held_branches[] = {
    {"room_file", "owner_id", false},      {"room_text_file", "owner_id", false},
    {"user_text_file", "owner_id", false}, {"note_file", "owner_id", false},
    {"quantum_text_file", "owner_id", false}, {"server_text_file", "owner_id", false},
    {"room_file", "room_id", true},        {"room_text_file", "room_id", true},
};

// Each branch binds its id, then the hash.
std::string held_text()
{
    return any_row_sql(std::size(held_branches), [](std::size_t i) {
        const auto& [table, key, room] = held_branches[i];
        return std::string(table).append(" WHERE ").append(key).append(" = ? AND hash = ?");
    });
}

// idx_<table>[_<key>]_<column> on (key, column), the digest column by its prefix on MariaDB.
void create_digest_index(sql_connection* connection, std::string_view table, std::string_view key,
                         std::string_view column)
{
    std::string text = "CREATE INDEX IF NOT EXISTS idx_";
    text.append(table);
    if (!key.empty())
        text.append("_").append(key);
    text.append("_").append(column).append(" ON ").append(table).append("(");
    if (!key.empty())
        text.append(key).append(", ");
    text.append(column);
    if (connection->is_maria())
        text += "(" + std::to_string(digest_prefix_bytes) + ")";
    text += ")";
    connection->execute(text);
}

bool is_referenced(sql_connection* connection, std::string_view sql, std::size_t placeholders, std::string_view hash)
{
    const auto statement = sql_prepare_statement(connection, sql);
    for (std::size_t i = 0; i < placeholders; ++i)
        statement->bind_blob(hash);
    statement->run();
    return statement->next();
}

} // namespace

bool hash_is_held(sql_connection* connection, std::string_view hash, std::uint64_t user_id, std::uint64_t room_id)
{
    const auto statement = sql_prepare_statement(connection, hash_is_held_sql());
    for (const auto& branch : held_branches) {
        statement->bind(branch.room ? room_id : user_id);
        statement->bind_blob(hash);
    }
    statement->run();
    return statement->next();
}

const std::string& hash_is_held_sql()
{
    static const std::string text = held_text();
    return text;
}

bool hash_is_held(std::string_view hash, std::uint64_t user_id, std::uint64_t room_id)
{
    return sql_pooled([&](sql_connection* connection) { return hash_is_held(connection, hash, user_id, room_id); });
}

bool hash_is_referenced(sql_connection* connection, std::string_view hash)
{
    return is_referenced(connection, hash_sql(), std::size(file_columns), hash);
}

bool hash_is_referenced(std::string_view hash)
{
    return sql_pooled([&](sql_connection* connection) { return hash_is_referenced(connection, hash); });
}

bool image_hash_is_referenced(sql_connection* connection, std::string_view hash)
{
    return is_referenced(connection, image_hash_sql(), std::size(image_columns), hash);
}

bool image_hash_is_referenced(std::string_view hash)
{
    return sql_pooled([&](sql_connection* connection) { return image_hash_is_referenced(connection, hash); });
}

bool digest_is_named(sql_connection* connection, std::string_view hash)
{
    return hash_is_referenced(connection, hash) || image_hash_is_referenced(connection, hash);
}

void create_file_reference_indexes(sql_connection* connection)
{
    using columns = std::span<const digest_column>;
    for (const auto checked : {columns(file_columns), columns(image_columns)})
        for (const auto& [table, column] : checked)
            create_digest_index(connection, table, {}, column);
    for (const auto& [table, key, room] : held_branches)
        create_digest_index(connection, table, key, "hash");
}

} // namespace tav
