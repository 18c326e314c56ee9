/*
 * Reads and writes the attachment rows of direct texts, and the mention rows of those texts. Reads
 * run a fixed SELECT and turn columns into file records through one index map, while the mention
 * functions pass this table's SQL to shared helpers. For a new attachment user_text_file_post
 * lists the columns once, and both the insert and the later check for an already posted attachment
 * use that list, so the two cannot drift apart. An attachment can have a row in each side's copy
 * of the text, and the two rows point at each other through file_id.
 */
#include "db/table/user_text_file_table.h"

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

constexpr std::string_view is_owner_sql = "SELECT 1 FROM user_text_file WHERE id = ? AND owner_id = ?";
constexpr std::string_view count_sql = "SELECT COUNT(*) FROM user_text_file WHERE text_id = ?";
// Both SELECTs share one column order, which file_row below repeats as indexes. The lookup of one
// file asks for the text and both users besides the id, so an id from another text or conversation
// finds nothing.
constexpr std::string_view file_sql =
    "SELECT id, animation, cipher_key, created, hash, height, image_hash, image_height, image_size, image_width, "
    "modified, name, size, width FROM user_text_file WHERE id = ? AND text_id = ? AND owner_id = ? AND user_id = ?";
constexpr std::string_view files_sql =
    "SELECT id, animation, cipher_key, created, hash, height, image_hash, image_height, image_size, image_width, "
    "modified, name, size, width FROM user_text_file WHERE text_id = ? AND owner_id = ? AND user_id = ?";
constexpr std::string_view mention_remove_sql = "DELETE FROM user_text_mention WHERE text_id = ?";
constexpr std::string_view mention_insert_sql =
    "INSERT INTO user_text_mention(text_id, owner_id, user_id, position) VALUES(?,?,?,?)";

// The positions in the select lists of file_sql and files_sql, counted from 0. A column added or
// moved in one list has to be changed in the other and here, or fields are filled from the wrong
// column.
constexpr file_columns file_row{.id = 0, .animation = 1, .cipher_key = 2, .created = 3, .hash = 4, .height = 5,
                                .image_hash = 6, .image_height = 7, .image_size = 8, .image_width = 9,
                                .modified = 10, .name = 11, .size = 12, .width = 13};

std::shared_ptr<file_data> user_text_file_from_row(sql_query* query, std::uint64_t owner_id)
{
    // The SELECTs do not read owner_id, so the owner is handed in. That is correct for each row
    // because both statements filter on the same owner.
    return file_from_row(query, file_row, {.owner = owner_rule::always, .owner_id = owner_id});
}

} // namespace

bool user_text_file_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id)
{
    return query_has_row(connection, is_owner_sql, id, owner_id);
}

std::uint32_t user_text_file_count(sql_connection* connection, std::uint64_t text_id)
{
    return static_cast<std::uint32_t>(query_uint64(connection, count_sql, text_id));
}

std::shared_ptr<file_data> user_text_file_get(sql_connection* connection, std::uint64_t id, std::uint64_t text_id,
                                              std::uint64_t owner_id, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, file_sql);
    // The values follow the placeholders of file_sql: file, text, owner, user. All four are
    // integers, so a swapped pair would compile and just find no row or a wrong one.
    bind_values(statement.get(), id, text_id, owner_id, user_id);
    return has_row(statement.get()) ? user_text_file_from_row(statement.get(), owner_id) : nullptr;
}

std::vector<std::shared_ptr<file_data>> user_text_file_get_files(sql_connection* connection, std::uint64_t text_id,
                                                                 std::uint64_t owner_id, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, files_sql);
    bind_values(statement.get(), text_id, owner_id, user_id);
    // The statement has to be run before read_rows goes through its rows. A text without
    // attachments gives an empty list.
    statement->run();
    return read_rows(statement.get(), [owner_id](sql_query* row) { return user_text_file_from_row(row, owner_id); });
}

std::uint32_t user_text_mention_remove(sql_connection* connection, std::uint64_t text_id)
{
    return mention_remove(connection, mention_remove_sql, text_id);
}

std::uint32_t user_text_mention_insert(sql_connection* connection, std::uint64_t text_id, std::uint64_t owner_id,
                                       std::uint64_t user_id, std::uint32_t position)
{
    // The argument order is the column order of mention_insert_sql: text, owner, user, position.
    return mention_insert(connection, mention_insert_sql, text_id, owner_id, user_id, position);
}

std::uint32_t user_text_mention_insert_all(sql_connection* connection, std::uint64_t text_id, std::uint64_t owner_id,
                                           const mention_list& mentions)
{
    return mention_insert_all(connection, mention_insert_sql, text_id, owner_id, mentions);
}

std::uint32_t user_text_mention_replace_all(sql_connection* connection, std::uint64_t text_id,
                                            std::uint64_t owner_id, const mention_list& mentions)
{
    // The removal has to come first, as it deletes by text id alone and would take the new rows
    // with it. The number of removed rows is dropped; the result is that of the insert. No
    // transaction is opened here, so a caller that needs both steps to succeed or fail together
    // has to have one open on this connection.
    user_text_mention_remove(connection, text_id);
    return user_text_mention_insert_all(connection, text_id, owner_id, mentions);
}

// Pooled forms.

bool user_text_file_is_owner(std::uint64_t id, std::uint64_t owner_id)
{
    // The lambda's parameter is a connection, which selects the overload above; the ids alone
    // would select this function again.
    return sql_pooled([&](sql_connection* c) { return user_text_file_is_owner(c, id, owner_id); });
}

std::uint32_t user_text_file_count(std::uint64_t text_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_file_count(c, text_id); });
}

std::shared_ptr<file_data> user_text_file_get(std::uint64_t id, std::uint64_t text_id, std::uint64_t owner_id,
                                              std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_file_get(c, id, text_id, owner_id, user_id); });
}

std::vector<std::shared_ptr<file_data>> user_text_file_get_files(std::uint64_t text_id, std::uint64_t owner_id,
                                                                 std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_file_get_files(c, text_id, owner_id, user_id); });
}

std::uint32_t user_text_mention_remove(std::uint64_t text_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_mention_remove(c, text_id); });
}

std::uint32_t user_text_mention_insert_all(std::uint64_t text_id, std::uint64_t owner_id,
                                           const mention_list& mentions)
{
    return sql_pooled([&](sql_connection* c) { return user_text_mention_insert_all(c, text_id, owner_id, mentions); });
}

std::uint32_t user_text_mention_replace_all(std::uint64_t text_id, std::uint64_t owner_id,
                                            const mention_list& mentions)
{
    // Both steps of the replacement run in one lambda and so on the same connection.
    return sql_pooled(
        [&](sql_connection* c) { return user_text_mention_replace_all(c, text_id, owner_id, mentions); });
}

namespace {

// Picks an attachment by its place in the text: offset 0 is the row with the lowest id, offset 2
// the third. The ORDER BY is what gives the index a meaning. All columns are selected because the
// row is compared by column name, and its id and file_id are read as well.
constexpr std::string_view posted_attachment_sql =
    "SELECT * FROM user_text_file WHERE text_id = ? ORDER BY id LIMIT 1 OFFSET ?";

// Every column of a new attachment row but `created`. The link to the other copy's row only
// where the insert writes it (the receiver's): the sender's is set once both rows are in.
sql_column_values user_text_file_post(const user_text_file_values& values)
{
    // A cipher key marks the attachment as encrypted. The name is then stored as a blob, since it
    // is no longer readable text, and the key column gets its value under the same condition. The
    // four image columns likewise depend together on values.image.
    const bool ciphered = !values.cipher_key.empty();
    sql_column_values post{{values.animation, "animation"},
                           {sql_variant(values.hash, true), "hash"},
                           {values.height, "height"},
                           {sql_variant(values.name, ciphered), "name"},
                           {values.owner_id, "owner_id"},
                           {values.size, "size"},
                           {values.text_id, "text_id"},
                           {values.user_id, "user_id"},
                           {values.width, "width"},
                           {value_if(ciphered, sql_variant(values.cipher_key, true)), "cipher_key"},
                           {value_if(values.image, sql_variant(values.image_hash, true)), "image_hash"},
                           {value_if(values.image, values.image_height), "image_height"},
                           {value_if(values.image, values.image_size), "image_size"},
                           {value_if(values.image, values.image_width), "image_width"}};
    // With a partner_id of 0 the column is left out instead of being written as 0. For
    // user_text_file_holds this also means that the link is not compared.
    if (values.partner_id != 0)
        post.push_back({values.partner_id, "file_id"});
    return post;
}

} // namespace

std::uint64_t user_text_file_insert(sql_connection* connection, const user_text_file_values& values)
{
    // The creation time is added only here. It stays out of the shared list so that the same
    // attachment sent again at another time still compares as equal.
    return sql_insert(connection, "user_text_file", written_columns(values.created, user_text_file_post(values)));
}

bool user_text_file_holds(sql_connection* connection, std::uint64_t index, const user_text_file_values& sent,
                          const user_text_file_values& received)
{
    const auto row = posted_attachment(connection, posted_attachment_sql, sent.text_id, index);
    // No row at this index, or one that differs in any listed column, means that the attachment
    // was not posted in this form.
    if (!row || !row_holds(*row, user_text_file_post(sent)))
        return false;
    const std::uint64_t partner = row->get_uint64("file_id");
    // Without a link there is no second row to compare, and the match of the first one decides.
    if (partner == 0)
        return true;
    // The other copy's row of the attachment: its own key material, and its link to this one.
    user_text_file_values other = received;
    // The other row must point back to this one. If this row is 10 with file_id 11, row 11 has to
    // hold file_id 10 along with the received values; a nonzero partner_id puts that link into the
    // compared columns.
    other.partner_id = row->get_uint64("id");
    // The text id is left out of the comparison because the other copy belongs to a text of its
    // own; the row is found by its id instead.
    const auto copy = find_posted_row(connection, "user_text_file", {{partner, "id"}},
                                      without_column(user_text_file_post(other), "text_id"));
    return copy && copy->same;
}

std::uint32_t user_text_file_set_partner(sql_connection* connection, std::uint64_t id, std::uint64_t partner_id)
{
    // The last step of linking a pair. The first row goes in without a link, say as 10, the second
    // as 11 with file_id 10, and only then is 11 known and can be written to row 10.
    return static_cast<std::uint32_t>(
        sql_update_column_where(connection, "user_text_file", {partner_id, "file_id"}, {id, "id"}));
}

std::string user_text_file_hash(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                std::uint64_t text_id, std::uint64_t user_id, bool image)
{
    // The id is joined by owner, text and user, as in file_sql, so a digest is found only through
    // the conversation the file belongs to. The flag then chooses between the digest of the file
    // and that of its image.
    const sql_column_values conditions{{id, "id"}, {owner_id, "owner_id"}, {text_id, "text_id"}, {user_id, "user_id"}};
    if (image)
        return select_string(connection, "user_text_file", "image_hash", conditions);
    return select_string(connection, "user_text_file", "hash", conditions);
}

std::vector<std::string> user_text_file_get_hashes(sql_connection* connection, std::uint64_t text_id)
{
    // Both digest columns are read, since an attachment can refer to a file and to an image of its
    // own.
    return file_digests(sql_select_rows_where(connection, "user_text_file", "hash,image_hash", {text_id, "text_id"}));
}

std::vector<std::string> user_text_file_get_conversation_hashes(sql_connection* connection, std::uint64_t owner_id,
                                                                std::uint64_t user_id)
{
    // Selects by owner and partner instead of by text, and so covers all texts of that
    // conversation in the owner's copy. Rows stored under another owner are not included.
    return file_digests(sql_select_rows_where_all(connection, "user_text_file", "hash,image_hash",
                                                  {{owner_id, "owner_id"}, {user_id, "user_id"}}));
}

} // namespace tav
