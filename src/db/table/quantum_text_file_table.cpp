/*
 * Stores and reads the attachment rows of quantum texts and the mention rows that belong to the
 * same texts. A read prepares one of the constant statements, binds its ids in placeholder order
 * and turns each row into a file_data or a digest. An insert and the later check of a stored
 * attachment build their column list with the same function, so they agree on what a post writes.
 * The functions that take a connection do the work; those without one borrow a pooled connection
 * and call the overload of the same name. No transaction is begun in this code, so steps that must
 * hold together need one around them.
 */
#include "db/table/quantum_text_file_table.h"

#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_variant.h"
#include "db/sql_write.h"
#include "db/table/file_row.h"
#include "db/table/mention_rows.h"
#include "db/table/posted_text.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "message/file_data.h"

namespace tav {
namespace {

// The placeholders are bound by position and all three ids have the same type, so a swapped pair
// would still compile and simply find no row or the wrong one.
constexpr std::string_view is_owner_sql =
    "SELECT 1 FROM quantum_text_file WHERE id = ? AND quantum_id = ? AND owner_id = ?";
constexpr std::string_view count_sql = "SELECT COUNT(*) FROM quantum_text_file WHERE text_id = ?";
// The order of the selected columns is a contract with file_row, which reads them by index from id
// at 0 to width at 13. A column added in the middle shifts every index after it.
constexpr std::string_view file_sql =
    "SELECT id, owner_id, animation, created, hash, height, image_hash, image_height, image_size, image_width, "
    "modified, name, size, width FROM quantum_text_file WHERE id = ? AND text_id = ? AND quantum_id = ?";
// Keeps the select list of file_sql because file_row reads both. There is no ORDER BY, so callers
// get no promised order of files.
constexpr std::string_view files_sql =
    "SELECT id, owner_id, animation, created, hash, height, image_hash, image_height, image_size, image_width, "
    "modified, name, size, width FROM quantum_text_file WHERE text_id = ? AND quantum_id = ?";
// The file's digest comes before the preview's, as in the overload that reads one conversation;
// both feed file_digests.
constexpr std::string_view hashes_sql = "SELECT hash, image_hash FROM quantum_text_file";
constexpr std::string_view mention_remove_sql = "DELETE FROM quantum_text_mention WHERE text_id = ?";
constexpr std::string_view mention_insert_sql =
    "INSERT INTO quantum_text_mention(quantum_id, text_id, user_id, position) VALUES(?,?,?,?)";

// No social_id column: the conversation's id stands in.
constexpr file_columns file_row{.id = 0, .owner_id = 1, .animation = 2, .created = 3, .hash = 4, .height = 5,
                                .image_hash = 6, .image_height = 7, .image_size = 8, .image_width = 9,
                                .modified = 10, .name = 11, .size = 12, .width = 13};

// The reads that use this filter on quantum_id as well, so the id stamped on the result is that of
// the conversation the row was found in.
std::shared_ptr<file_data> quantum_text_file_from_row(sql_query* query, std::uint64_t quantum_id,
                                                      std::uint64_t user_id)
{
    return file_from_row(query, file_row, {.user_id = user_id, .social_id = quantum_id});
}

} // namespace

bool quantum_text_file_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id,
                                std::uint64_t owner_id)
{
    return query_has_row(connection, is_owner_sql, id, quantum_id, owner_id);
}

// Filters on the text alone, without checking its conversation. COUNT(*) yields a row even when
// nothing matches, so a text without attachments gives 0.
std::uint32_t quantum_text_file_count(sql_connection* connection, std::uint64_t text_id)
{
    return static_cast<std::uint32_t>(query_uint64(connection, count_sql, text_id));
}

std::shared_ptr<file_data> quantum_text_file_get(sql_connection* connection, std::uint64_t id,
                                                 std::uint64_t text_id, std::uint64_t quantum_id,
                                                 std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, file_sql);
    bind_values(statement.get(), id, text_id, quantum_id);
    // Nothing else runs the statement here, so has_row must come before the row is read; a
    // mismatch in any of the three ids ends in a null pointer.
    return has_row(statement.get()) ? quantum_text_file_from_row(statement.get(), quantum_id, user_id) : nullptr;
}

std::vector<std::shared_ptr<file_data>> quantum_text_file_get_files(sql_connection* connection,
                                                                    std::uint64_t text_id, std::uint64_t quantum_id,
                                                                    std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, files_sql);
    bind_values(statement.get(), text_id, quantum_id);
    statement->run();
    return read_rows(statement.get(),
                     [&](sql_query* row) { return quantum_text_file_from_row(row, quantum_id, user_id); });
}

// Covers the whole table with no limit, so time and memory grow with the number of stored
// attachments.
std::vector<std::string> quantum_text_file_get_hashes(sql_connection* connection)
{
    const auto query = sql_prepare_query(connection, hashes_sql);
    query->run();
    return file_digests(sql_fetch_rows(query.get()));
}

namespace {

// The offset counts from 0 in id order: index 0 is the text's attachment with the lowest id, index
// 2 its third. Without the ORDER BY the same index could name different rows from call to call.
constexpr std::string_view posted_attachment_sql =
    "SELECT * FROM quantum_text_file WHERE text_id = ? ORDER BY id LIMIT 1 OFFSET ?";

// Every column of a new attachment row but `created`.
sql_column_values quantum_text_file_post(const quantum_text_file_values& values)
{
    // The preview hash decides for all four image columns. With an empty image_hash and an
    // image_width of 320, the width is left out too, so no row has preview sizes without a
    // preview.
    const bool image = !values.image_hash.empty();
    return {{values.animation, "animation"},
            {sql_variant(values.hash, true), "hash"},
            {values.height, "height"},
            {sql_variant(values.name, true), "name"},
            {values.nonce, "nonce"},
            {values.quantum_id, "quantum_id"},
            {values.size, "size"},
            {values.text_id, "text_id"},
            {values.width, "width"},
            {values.owner_id, "owner_id"},
            {value_if(image, sql_variant(values.image_hash, true)), "image_hash"},
            {value_if(image, values.image_height), "image_height"},
            {value_if(image, values.image_size), "image_size"},
            {value_if(image, values.image_width), "image_width"}};
}

} // namespace

// `created` is added only here, outside the shared column list, which lets quantum_text_file_holds
// ignore it.
std::uint64_t quantum_text_file_insert(sql_connection* connection, const quantum_text_file_values& values)
{
    return sql_insert(connection, "quantum_text_file",
                      written_columns(values.created, quantum_text_file_post(values)));
}

// A repeated post still matches when only its time differs: a row created at 1000 holds values
// whose `created` is 1005 if the rest agrees. The nonce is in the list, so a different nonce does
// not match.
bool quantum_text_file_holds(sql_connection* connection, std::uint64_t index, const quantum_text_file_values& values)
{
    return posted_attachment_holds(connection, posted_attachment_sql, values.text_id, index,
                                   quantum_text_file_post(values));
}

std::string quantum_text_file_hash(sql_connection* connection, std::uint64_t id, std::uint64_t text_id,
                                   std::uint64_t quantum_id, bool image)
{
    const sql_column_values conditions{{id, "id"}, {text_id, "text_id"}, {quantum_id, "quantum_id"}};
    // The flag picks between two fixed column names, so callers never supply a piece of the SQL.
    if (image)
        return select_string(connection, "quantum_text_file", "image_hash", conditions);
    return select_string(connection, "quantum_text_file", "hash", conditions);
}

std::vector<std::string> quantum_text_file_get_hashes(sql_connection* connection, std::uint64_t quantum_id,
                                                      std::uint64_t text_id)
{
    // 0 means no filter by text. Passed on to the second select, it would ask for rows whose
    // text_id is 0 instead of the whole conversation's.
    if (text_id == 0)
        return file_digests(
            sql_select_rows_where(connection, "quantum_text_file", "hash,image_hash", {quantum_id, "quantum_id"}));
    return file_digests(sql_select_rows_where_all(connection, "quantum_text_file", "hash,image_hash",
                                                  {{quantum_id, "quantum_id"}, {text_id, "text_id"}}));
}

std::uint32_t quantum_text_mention_remove(sql_connection* connection, std::uint64_t text_id)
{
    return mention_remove(connection, mention_remove_sql, text_id);
}

std::uint32_t quantum_text_mention_insert(sql_connection* connection, std::uint64_t quantum_id,
                                          std::uint64_t text_id, std::uint64_t user_id, std::uint32_t position)
{
    return mention_insert(connection, mention_insert_sql, quantum_id, text_id, user_id, position);
}

// Uses the same statement as the single insert, so a change to its columns or their order must
// suit both helpers.
std::uint32_t quantum_text_mention_insert_all(sql_connection* connection, std::uint64_t quantum_id,
                                              std::uint64_t text_id, const mention_list& mentions)
{
    return mention_insert_all(connection, mention_insert_sql, quantum_id, text_id, mentions);
}

std::uint32_t quantum_text_mention_replace_all(sql_connection* connection, std::uint64_t quantum_id,
                                               std::uint64_t text_id, const mention_list& mentions)
{
    // The removal goes first because it deletes by text alone and would also take freshly inserted
    // rows. Its count is kept in a variable since C++ does not fix the order in which the operands
    // of + are evaluated. Replacing 3 mentions with 2 answers 5; an empty list just clears the
    // text and answers the number removed.
    const auto removed = quantum_text_mention_remove(connection, text_id);
    return removed + quantum_text_mention_insert_all(connection, quantum_id, text_id, mentions);
}

// Pooled forms.

bool quantum_text_file_is_owner(std::uint64_t id, std::uint64_t quantum_id, std::uint64_t owner_id)
{
    // The leading connection argument selects the overload that does the work; without it the call
    // would not reach that one. The other pooled forms rely on the same thing.
    return sql_pooled([&](sql_connection* c) { return quantum_text_file_is_owner(c, id, quantum_id, owner_id); });
}

std::uint32_t quantum_text_file_count(std::uint64_t text_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_text_file_count(c, text_id); });
}

std::shared_ptr<file_data> quantum_text_file_get(std::uint64_t id, std::uint64_t text_id, std::uint64_t quantum_id,
                                                 std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_text_file_get(c, id, text_id, quantum_id, user_id); });
}

std::vector<std::shared_ptr<file_data>> quantum_text_file_get_files(std::uint64_t text_id, std::uint64_t quantum_id,
                                                                    std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_text_file_get_files(c, text_id, quantum_id, user_id); });
}

std::vector<std::string> quantum_text_file_get_hashes()
{
    // With a connection as its sole argument this reaches the overload for the whole table, not
    // the one that takes a conversation and a text.
    return sql_pooled([&](sql_connection* c) { return quantum_text_file_get_hashes(c); });
}

std::uint32_t quantum_text_mention_remove(std::uint64_t text_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_text_mention_remove(c, text_id); });
}

std::uint32_t quantum_text_mention_insert_all(std::uint64_t quantum_id, std::uint64_t text_id,
                                              const mention_list& mentions)
{
    return sql_pooled(
        [&](sql_connection* c) { return quantum_text_mention_insert_all(c, quantum_id, text_id, mentions); });
}

std::uint32_t quantum_text_mention_replace_all(std::uint64_t quantum_id, std::uint64_t text_id,
                                               const mention_list& mentions)
{
    // Delete and inserts share this one lease. A transaction the caller has open on a connection
    // of its own does not cover them; use the overload with a connection for that.
    return sql_pooled(
        [&](sql_connection* c) { return quantum_text_mention_replace_all(c, quantum_id, text_id, mentions); });
}

} // namespace tav
