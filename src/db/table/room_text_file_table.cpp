/*
 * Stores and reads the files attached to room texts, and the mentions in those texts. Reads join
 * each attachment to its text, because only the text says whether it is anonymous, and one row
 * reader then builds the record for a single file and for a list alike. Insertion and the
 * comparison with a stored row draw on one column list, so what is written and what is compared
 * can't drift apart. Mentions go through shared helpers that receive this table's SQL. The pooled
 * forms lease a connection and call the overload that takes one.
 */
#include "db/table/room_text_file_table.h"

#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "db/table/file_row.h"
#include "db/table/mention_rows.h"
#include "db/table/posted_text.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "message/file_data.h"

namespace tav {
namespace {

// Matches the attachment and its stored owner alone, without its text or room. The author of an
// anonymous text still counts as owner here, since only the record read back hides the id.
constexpr std::string_view is_owner_sql = "SELECT 1 FROM room_text_file WHERE id = ? AND owner_id = ?";
// Counts attachments whose hash is still NULL too, which files_sql leaves out: with three rows,
// one of them without a hash, the count is 3 and the list holds 2.
constexpr std::string_view count_sql = "SELECT COUNT(*) FROM room_text_file WHERE text_id = ?";
// Column 15 tells whether the text is anonymous, whose author no attachment may show.
constexpr std::string_view file_sql =
    "SELECT rtf.id, rtf.owner_id, rtf.social_id, rtf.animation, rtf.created, rtf.hash, rtf.height, rtf.image_hash, "
    "rtf.image_height, rtf.image_size, rtf.image_width, rtf.modified, rtf.name, rtf.size, rtf.width, rt.anonymous "
    "FROM room_text_file AS rtf INNER JOIN room_text AS rt ON rt.id = rtf.text_id WHERE rtf.id = ? AND rtf.text_id "
    "= ? AND rtf.room_id = ?";
// Must select the same columns in the same order as file_sql, since both are read through file_row
// and anonymous_column. Without an ORDER BY, the order of the list is not promised.
constexpr std::string_view files_sql =
    "SELECT rtf.id, rtf.owner_id, rtf.social_id, rtf.animation, rtf.created, rtf.hash, rtf.height, rtf.image_hash, "
    "rtf.image_height, rtf.image_size, rtf.image_width, rtf.modified, rtf.name, rtf.size, rtf.width, rt.anonymous "
    "FROM room_text_file AS rtf INNER JOIN room_text AS rt ON rt.id = rtf.text_id WHERE rtf.text_id = ? AND "
    "rtf.room_id = ? AND rtf.hash IS NOT NULL";
constexpr std::string_view mention_remove_sql = "DELETE FROM room_text_mention WHERE text_id = ?";
constexpr std::string_view mention_insert_sql =
    "INSERT INTO room_text_mention(room_id, text_id, user_id, position) VALUES(?,?,?,?)";

// Zero-based places in the select lists of file_sql and files_sql. A column inserted or moved
// there must be moved here as well, or fields would be read from the wrong column.
constexpr file_columns file_row{.id = 0, .owner_id = 1, .social_id = 2, .animation = 3, .created = 4, .hash = 5,
                                .height = 6, .image_hash = 7, .image_height = 8, .image_size = 9,
                                .image_width = 10, .modified = 11, .name = 12, .size = 13, .width = 14};
constexpr int anonymous_column = 15;

// The owner flag still tells the author its own attachment, as it does on the text.
std::shared_ptr<file_data> room_text_file_from_row(sql_query* query, std::uint64_t user_id)
{
    // The reader is matched with the stored owner before the id is cleared. For an anonymous text
    // by user 7, reader 7 gets the owner flag and reader 9 does not, while both see owner_id 0.
    // Clearing the id first would leave nothing to match.
    auto file = file_from_row(query, file_row, {.user_id = user_id});
    if (query->get_bool(anonymous_column))
        file->owner_id = 0;
    return file;
}

} // namespace

namespace {

// Ascending ids give the order of writing, so offset 0 is the text's first attachment. The text id
// is bound before the offset.
constexpr std::string_view posted_attachment_sql =
    "SELECT * FROM room_text_file WHERE text_id = ? ORDER BY id LIMIT 1 OFFSET ?";

// Every column of a new attachment row but `created`.
sql_column_values room_text_file_post(const room_text_file_values& values)
{
    // The hash alone decides for all four image columns: an image_height of 90 with an empty
    // image_hash is not written.
    const bool image = !values.image_hash.empty();
    // The hash is a blob in every case, the name only with a nonzero social_id. A column added
    // here is both inserted and compared by room_text_file_holds.
    return {{values.animation, "animation"},
            {sql_variant(values.hash, true), "hash"},
            {values.height, "height"},
            {sql_variant(values.name, values.social_id != 0), "name"},
            {values.nonce, "nonce"},
            {values.owner_id, "owner_id"},
            {values.room_id, "room_id"},
            {values.size, "size"},
            {values.text_id, "text_id"},
            {values.width, "width"},
            {value_if(image, sql_variant(values.image_hash, true)), "image_hash"},
            {value_if(image, values.image_height), "image_height"},
            {value_if(image, values.image_size), "image_size"},
            {value_if(image, values.image_width), "image_width"},
            {value_if(values.social_id != 0, values.social_id), "social_id"}};
}

} // namespace

std::uint64_t room_text_file_insert(sql_connection* connection, const room_text_file_values& values)
{
    // `created` joins only here. It stays out of the shared list so that the same attachment
    // posted again at a later time can still match the stored row.
    return sql_insert(connection, "room_text_file", written_columns(values.created, room_text_file_post(values)));
}

bool room_text_file_holds(sql_connection* connection, std::uint64_t index, const room_text_file_values& values)
{
    return posted_attachment_holds(connection, posted_attachment_sql, values.text_id, index,
                                   room_text_file_post(values));
}

std::string room_text_file_hash(sql_connection* connection, std::uint64_t id, std::uint64_t text_id,
                                std::uint64_t room_id, bool image)
{
    // All three ids must match, so a valid attachment id paired with another text or room yields
    // an empty string.
    const sql_column_values conditions{{id, "id"}, {text_id, "text_id"}, {room_id, "room_id"}};
    if (image)
        return select_string(connection, "room_text_file", "image_hash", conditions);
    return select_string(connection, "room_text_file", "hash", conditions);
}

std::vector<std::string> room_text_file_get_hashes(sql_connection* connection, std::uint64_t text_id,
                                                   std::uint64_t room_id)
{
    // No condition on the hash, so rows that room_text_file_get_files skips are read here too, and
    // a preview digest stored without a file hash is not missed.
    return file_digests(sql_select_rows_where_all(connection, "room_text_file", "hash,image_hash",
                                                  {{text_id, "text_id"}, {room_id, "room_id"}}));
}

bool room_text_file_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id)
{
    return query_has_row(connection, is_owner_sql, id, owner_id);
}

std::uint32_t room_text_file_count(sql_connection* connection, std::uint64_t text_id)
{
    // COUNT(*) yields a row even for an unknown text, which gives 0.
    return static_cast<std::uint32_t>(query_uint64(connection, count_sql, text_id));
}

std::shared_ptr<file_data> room_text_file_get(sql_connection* connection, std::uint64_t id, std::uint64_t text_id,
                                              std::uint64_t room_id, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, file_sql);
    // Bound in the order of the placeholders. All three are plain 64-bit ids, so a swap would
    // compile and simply find nothing or the wrong row.
    bind_values(statement.get(), id, text_id, room_id);
    if (!has_row(statement.get()))
        return nullptr;
    return room_text_file_from_row(statement.get(), user_id);
}

std::vector<std::shared_ptr<file_data>> room_text_file_get_files(sql_connection* connection, std::uint64_t text_id,
                                                                 std::uint64_t room_id, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, files_sql);
    bind_values(statement.get(), text_id, room_id);
    statement->run();
    // Each row passes through the same reader as a single attachment, so anonymity is applied per
    // row. A text without matching files gives an empty list.
    return read_rows(statement.get(), [user_id](sql_query* row) { return room_text_file_from_row(row, user_id); });
}

std::uint32_t room_text_mention_remove(sql_connection* connection, std::uint64_t text_id)
{
    return mention_remove(connection, mention_remove_sql, text_id);
}

std::uint32_t room_text_mention_insert(sql_connection* connection, std::uint64_t room_id, std::uint64_t text_id,
                                       std::uint64_t user_id, std::uint32_t position)
{
    return mention_insert(connection, mention_insert_sql, room_id, text_id, user_id, position);
}

std::uint32_t room_text_mention_insert_all(sql_connection* connection, std::uint64_t room_id, std::uint64_t text_id,
                                           const mention_list& mentions)
{
    return mention_insert_all(connection, mention_insert_sql, room_id, text_id, mentions);
}

std::uint32_t room_text_mention_replace_all(sql_connection* connection, std::uint64_t room_id, std::uint64_t text_id,
                                            const mention_list& mentions)
{
    // The delete must come first, since it removes every mention of the text and would take the
    // new ones too. Three old mentions replaced by two give 5; an empty list only clears and gives
    // 3.
    const auto removed = room_text_mention_remove(connection, text_id);
    return removed + room_text_mention_insert_all(connection, room_id, text_id, mentions);
}

// Pooled forms.

bool room_text_file_is_owner(std::uint64_t id, std::uint64_t owner_id)
{
    // Passing the connection `c` first selects the overload above, not this one again.
    return sql_pooled([&](sql_connection* c) { return room_text_file_is_owner(c, id, owner_id); });
}

std::uint32_t room_text_file_count(std::uint64_t text_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_file_count(c, text_id); });
}

std::shared_ptr<file_data> room_text_file_get(std::uint64_t id, std::uint64_t text_id, std::uint64_t room_id,
                                              std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_file_get(c, id, text_id, room_id, user_id); });
}

std::vector<std::shared_ptr<file_data>> room_text_file_get_files(std::uint64_t text_id, std::uint64_t room_id,
                                                                 std::uint64_t user_id)
{
    // The rows are read into records before the lease ends, so the list doesn't depend on the
    // connection.
    return sql_pooled([&](sql_connection* c) { return room_text_file_get_files(c, text_id, room_id, user_id); });
}

std::uint32_t room_text_mention_remove(std::uint64_t text_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_mention_remove(c, text_id); });
}

std::uint32_t room_text_mention_insert_all(std::uint64_t room_id, std::uint64_t text_id, const mention_list& mentions)
{
    return sql_pooled([&](sql_connection* c) { return room_text_mention_insert_all(c, room_id, text_id, mentions); });
}

std::uint32_t room_text_mention_replace_all(std::uint64_t room_id, std::uint64_t text_id,
                                            const mention_list& mentions)
{
    // The delete and the inserts share the one leased connection.
    return sql_pooled([&](sql_connection* c) { return room_text_mention_replace_all(c, room_id, text_id, mentions); });
}

} // namespace tav
