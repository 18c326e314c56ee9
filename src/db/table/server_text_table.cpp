/*
 * Stores, changes, deletes and reads texts that belong to an owner, with their attached files and
 * mentions. Texts are read through a union of a text branch and a file branch, folded into one
 * record per text; an older page first asks for its id bound. Files can also be read alone,
 * through a narrower select with its own column map. The column lists of a new text and a new file
 * serve both the insert and the check of a repeated post, so the two stay in step. Mentions are
 * written and compared, but the folded records do not include them.
 */
#include "db/table/server_text_table.h"

#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "db/table/file_row.h"
#include "db/table/mention_rows.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "db/table/text_fold.h"
#include "message/file_data.h"
#include "message/mention_data.h"
#include "message/text_data.h"

namespace tav {
namespace {

constexpr std::string_view is_owner_sql = "SELECT 1 FROM server_text WHERE id = ? AND owner_id = ?";
constexpr std::string_view remove_sql = "DELETE FROM server_text WHERE id = ?";
constexpr std::string_view remove_all_sql = "DELETE FROM server_text WHERE owner_id = ?";
// Row id order returns the mentions as they were inserted, which makes them comparable with a
// list.
constexpr std::string_view posted_mentions_sql =
    "SELECT user_id, position FROM server_text_mention WHERE text_id = ? ORDER BY id";
constexpr std::string_view posted_files_sql = "SELECT COUNT(*) FROM server_text_file WHERE text_id = ?";
// OFFSET counts from 0 over the text's files in id order, so offset 1 is the second attachment.
// The star brings in every column, so whatever server_text_file_post names is there to compare.
constexpr std::string_view posted_attachment_sql =
    "SELECT * FROM server_text_file WHERE text_id = ? ORDER BY id LIMIT 1 OFFSET ?";
constexpr std::string_view first_id_sql = "SELECT MIN(id) FROM server_text WHERE owner_id = ?";
// With ids 2, 5, 7 and 9 below anchor 10 and a limit of 3, the inner rows are 9, 7 and 5 and the
// bound is 5. Id 2 is left for the next page.
constexpr std::string_view older_bound_sql = "SELECT MIN(id) FROM (SELECT id from server_text WHERE owner_id = ? AND "
                                             "id < ? ORDER BY id DESC LIMIT ?) AS s";
constexpr std::string_view file_is_owner_sql = "SELECT 1 FROM server_text_file WHERE id = ? AND owner_id = ?";
// This select and the next one list the same 15 columns in the same order, because both are read
// through `file_row`. Here the text id is a condition too, so a file asked for under another text
// is not found.
constexpr std::string_view file_sql =
    "SELECT id, owner_id, animation, cipher_key, created, hash, height, image_hash, image_height, image_size, "
    "image_width, modified, name, size, width FROM server_text_file WHERE id = ? AND text_id = ?";
// No order is requested, so callers should not rely on the sequence of the files.
constexpr std::string_view files_sql =
    "SELECT id, owner_id, animation, cipher_key, created, hash, height, image_hash, image_height, image_size, "
    "image_width, modified, name, size, width FROM server_text_file WHERE text_id = ?";
constexpr std::string_view mention_remove_sql = "DELETE FROM server_text_mention WHERE text_id = ?";
constexpr std::string_view mention_insert_sql =
    "INSERT INTO server_text_mention(text_id, owner_id, user_id, position) VALUES(?,?,?,?)";

// 23 columns: the text (0-7), a file (8-22).
constexpr std::string_view branches[] = {
    "SELECT st.id, st.user_id, st.cipher_key, st.cipher_text, st.created, st.modified, st.signature, st.text, 0, 0, "
    "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 FROM server_text AS st",
    "SELECT st.id, 0, 0, 0, 0, 0, 0, 0, stf.id, stf.user_id, stf.animation, stf.cipher_key, stf.created, stf.hash, "
    "stf.height, stf.image_hash, stf.image_height, stf.image_size, stf.image_width, stf.modified, stf.name, "
    "stf.size, stf.width FROM server_text AS st LEFT JOIN server_text_file AS stf ON stf.text_id = st.id",
};

// Each of the two branches has the one placeholder, which is why the reader binds the id twice.
const std::string& one_sql()
{
    static const auto sql = text_union_sql(branches, "st.id = ?", "");
    return sql;
}

// A text's rows sort together with its own row first (only it has a created time), so its
// files never land on a neighbouring text.
const std::string& older_sql()
{
    // Files have the literal 0 in the created column, so descending order puts the text row ahead
    // of them. Each branch takes owner, anchor and bound, in that order.
    static const auto sql =
        text_union_sql(branches, "st.owner_id = ? AND st.id < ? AND st.id >= ?", "ORDER BY id DESC, created DESC");
    return sql;
}

// The text statements read the optional second user (`user_id`) as the owner id, of the
// text and of its files alike.
constexpr text_columns columns{
    .kinds = {{{text_row_kind::text, 4}, {text_row_kind::file, 8}}},
    .kind_count = 2,
    .row_id = 0,
    .row_quoted_id = no_column,
    .text = {.id = 0, .owner_id = 1, .created = 4, .modified = 5, .cipher_key = 2, .cipher_text = 3,
             .signature = 6, .text = 7},
    .quote = {},
    .file = {.id = 8, .owner_id = 9, .animation = 10, .cipher_key = 11, .created = 12, .hash = 13, .height = 14,
             .image_hash = 15, .image_height = 16, .image_size = 17, .image_width = 18, .modified = 19, .name = 20,
             .size = 21, .width = 22},
    .mention = {},
    .text_owner = owner_rule::always,
    .file_owner = owner_rule::always,
};

// Each position is 8 lower than its counterpart in `columns.file`, since no text columns stand in
// front. Column 1 differs in meaning as well: these selects deliver the file's owner_id, while the
// union delivers its user_id.
constexpr file_columns file_row{.id = 0, .owner_id = 1, .animation = 2, .cipher_key = 3, .created = 4, .hash = 5,
                                .height = 6, .image_hash = 7, .image_height = 8, .image_size = 9,
                                .image_width = 10, .modified = 11, .name = 12, .size = 13, .width = 14};

// Takes the row the query currently stands on. The owner rule compares no user, so no reader id
// has to be passed.
std::shared_ptr<file_data> server_text_file_from_row(sql_query* query)
{
    return file_from_row(query, file_row, {.owner = owner_rule::always});
}

} // namespace

// The removals and the update below work without an ownership test, so a caller acting for a user
// asks here first.
bool server_text_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id)
{
    return query_has_row(connection, is_owner_sql, id, owner_id);
}

std::uint32_t server_text_remove(sql_connection* connection, std::uint64_t id)
{
    return execute_change(connection, remove_sql, id);
}

// Addresses the rows by owner, not by text id, and answers how many went; an owner without texts
// gives 0.
std::uint32_t server_text_remove_all(sql_connection* connection, std::uint64_t owner_id)
{
    return execute_change(connection, remove_all_sql, owner_id);
}

// The owner's lowest id marks the end of paging downwards; server_text_get_older uses it to
// recognise the final page.
std::uint64_t server_text_get_first_id(sql_connection* connection, std::uint64_t owner_id)
{
    return query_uint64(connection, first_id_sql, owner_id);
}

// The parameters come as id, owner but are bound as owner, id, limit, the order of the statement.
// Both are plain 64-bit numbers, so the compiler would not notice a swap.
std::uint64_t server_text_get_older_bound(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id)
{
    return query_uint64(connection, older_bound_sql, owner_id, id, server_text_page_size);
}

std::shared_ptr<text_data> server_text_get(sql_connection* connection, std::uint64_t id)
{
    const auto statement = sql_prepare_statement(connection, one_sql());
    bind_repeated(statement.get(), 2, id);
    if (!has_row(statement.get()))
        return nullptr;
    // Starts from the row has_row has already fetched. The options stay empty because the owner
    // rules in `columns` need no reader.
    return fold_text(statement.get(), columns, {});
}

std::vector<std::shared_ptr<text_data>> server_text_get_older(sql_connection* connection, std::uint64_t id,
                                                              std::uint64_t owner_id)
{
    // A bound of 0 means the owner has no text below the anchor, so the union is not run at all.
    const auto bound = server_text_get_older_bound(connection, id, owner_id);
    if (bound == 0)
        return {};
    const auto statement = sql_prepare_statement(connection, older_sql());
    // Three values for two branches, 6 in all; the count 2 must match the number of branches.
    bind_repeated(statement.get(), 2, owner_id, id, bound);
    return fold_text_page(statement.get(), columns, {},
                          [&] { return server_text_get_first_id(connection, owner_id); });
}

bool server_text_file_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id)
{
    return query_has_row(connection, file_is_owner_sql, id, owner_id);
}

std::shared_ptr<file_data> server_text_file_get(sql_connection* connection, std::uint64_t id, std::uint64_t text_id)
{
    const auto statement = sql_prepare_statement(connection, file_sql);
    bind_values(statement.get(), id, text_id);
    // has_row leaves the statement on the row it found, so the reader can take the columns
    // straight away.
    return has_row(statement.get()) ? server_text_file_from_row(statement.get()) : nullptr;
}

std::vector<std::shared_ptr<file_data>> server_text_file_get_files(sql_connection* connection, std::uint64_t text_id)
{
    const auto statement = sql_prepare_statement(connection, files_sql);
    bind_values(statement.get(), text_id);
    // Unlike has_row, read_rows is given a statement that has run but stands on no row yet, so the
    // first row is not skipped.
    statement->run();
    return read_rows(statement.get(), server_text_file_from_row);
}

std::uint32_t server_text_mention_remove(sql_connection* connection, std::uint64_t text_id)
{
    return mention_remove(connection, mention_remove_sql, text_id);
}

// The mention row also records the owner. Text, owner, user and position are bound in the column
// order of the insert statement.
std::uint32_t server_text_mention_insert(sql_connection* connection, std::uint64_t text_id, std::uint64_t owner_id,
                                         std::uint64_t user_id, std::uint32_t position)
{
    return mention_insert(connection, mention_insert_sql, text_id, owner_id, user_id, position);
}

std::uint32_t server_text_mention_insert_all(sql_connection* connection, std::uint64_t text_id,
                                             std::uint64_t owner_id, const mention_list& mentions)
{
    return mention_insert_all(connection, mention_insert_sql, text_id, owner_id, mentions);
}

// The old mentions must go first, as the delete covers every mention of the text and would take
// the new ones too. The answer comes from the insert alone and says nothing of the rows removed.
// An empty list thus clears the mentions. Both steps need a transaction of the caller to hold
// together.
std::uint32_t server_text_mention_replace_all(sql_connection* connection, std::uint64_t text_id,
                                              std::uint64_t owner_id, const mention_list& mentions)
{
    server_text_mention_remove(connection, text_id);
    return server_text_mention_insert_all(connection, text_id, owner_id, mentions);
}

// Pooled forms.

bool server_text_is_owner(std::uint64_t id, std::uint64_t owner_id)
{
    // The lambda's connection picks the overload above. The pooled forms suit single operations;
    // work that spans several calls in one transaction needs the connection forms, as each pooled
    // call leases on its own.
    return sql_pooled([&](sql_connection* c) { return server_text_is_owner(c, id, owner_id); });
}

std::uint32_t server_text_remove(std::uint64_t id)
{
    return sql_pooled([&](sql_connection* c) { return server_text_remove(c, id); });
}

std::uint32_t server_text_remove_all(std::uint64_t owner_id)
{
    return sql_pooled([&](sql_connection* c) { return server_text_remove_all(c, owner_id); });
}

std::shared_ptr<text_data> server_text_get(std::uint64_t id)
{
    return sql_pooled([&](sql_connection* c) { return server_text_get(c, id); });
}

std::vector<std::shared_ptr<text_data>> server_text_get_older(std::uint64_t id, std::uint64_t owner_id)
{
    return sql_pooled([&](sql_connection* c) { return server_text_get_older(c, id, owner_id); });
}

bool server_text_file_is_owner(std::uint64_t id, std::uint64_t owner_id)
{
    return sql_pooled([&](sql_connection* c) { return server_text_file_is_owner(c, id, owner_id); });
}

std::shared_ptr<file_data> server_text_file_get(std::uint64_t id, std::uint64_t text_id)
{
    return sql_pooled([&](sql_connection* c) { return server_text_file_get(c, id, text_id); });
}

std::vector<std::shared_ptr<file_data>> server_text_file_get_files(std::uint64_t text_id)
{
    return sql_pooled([&](sql_connection* c) { return server_text_file_get_files(c, text_id); });
}

std::uint32_t server_text_mention_remove(std::uint64_t text_id)
{
    return sql_pooled([&](sql_connection* c) { return server_text_mention_remove(c, text_id); });
}

std::uint32_t server_text_mention_insert_all(std::uint64_t text_id, std::uint64_t owner_id,
                                             const mention_list& mentions)
{
    return sql_pooled([&](sql_connection* c) { return server_text_mention_insert_all(c, text_id, owner_id, mentions); });
}

std::uint32_t server_text_mention_replace_all(std::uint64_t text_id, std::uint64_t owner_id,
                                              const mention_list& mentions)
{
    // Delete and insert share this one lease, so both run on the same connection.
    return sql_pooled(
        [&](sql_connection* c) { return server_text_mention_replace_all(c, text_id, owner_id, mentions); });
}

namespace {

// Every column of a new text but `created`.
sql_column_values server_text_post(const server_text_values& values)
{
    // A cipher key decides how the text is stored: with one it is written as a blob, without one
    // as plain text. An empty text takes its signature with it, and a user_id of 0 becomes NULL.
    const bool ciphered = !values.cipher_key.empty();
    return {{values.nonce, "nonce"},
            {values.owner_id, "owner_id"},
            {value_if(ciphered, sql_variant(values.cipher_key, true)), "cipher_key"},
            {value_if(!values.cipher_text.empty(), sql_variant(values.cipher_text, true)), "cipher_text"},
            {value_if(!values.text.empty(), sql_variant(values.text, ciphered)), "text"},
            {value_if(!values.text.empty() && !values.signature.empty(), sql_variant(values.signature, true)),
             "signature"},
            {value_if(values.user_id != 0, values.user_id), "user_id"}};
}

// Every column of a new attachment row but `created`.
sql_column_values server_text_file_post(const server_text_file_values& values)
{
    const bool ciphered = !values.cipher_key.empty();
    // The digest of the preview image governs its three measures as well. With an empty image_hash
    // and an image_width of 320 all four image columns are NULL, so no measure remains without an
    // image.
    const bool image = !values.image_hash.empty();
    return {{values.animation, "animation"},
            {sql_variant(values.hash, true), "hash"},
            {values.height, "height"},
            {sql_variant(values.name, ciphered), "name"},
            {values.owner_id, "owner_id"},
            {values.size, "size"},
            {values.text_id, "text_id"},
            {values.width, "width"},
            {value_if(ciphered, sql_variant(values.cipher_key, true)), "cipher_key"},
            {value_if(image, sql_variant(values.image_hash, true)), "image_hash"},
            {value_if(image, values.image_height), "image_height"},
            {value_if(image, values.image_size), "image_size"},
            {value_if(image, values.image_width), "image_width"},
            {value_if(values.user_id != 0, values.user_id), "user_id"}};
}

} // namespace

// An id of 0 means no row was added, and then no mention is written, since there is no text to
// attach it to. Row and mentions are separate writes, so a caller that needs both or neither opens
// the transaction.
std::uint64_t server_text_insert(sql_connection* connection, const server_text_values& values,
                                 const std::vector<std::shared_ptr<mention_data>>& mentions)
{
    const std::uint64_t id =
        sql_insert(connection, "server_text", written_columns(values.created, server_text_post(values)));
    if (id != 0 && !mentions.empty())
        server_text_mention_insert_all(connection, id, values.owner_id, mentions);
    return id;
}

// Does not look at the text it attaches to: values.text_id must already be the id of the stored
// text, so the text is inserted first.
std::uint64_t server_text_file_insert(sql_connection* connection, const server_text_file_values& values)
{
    return sql_insert(connection, "server_text_file", written_columns(values.created, server_text_file_post(values)));
}

// Owner and nonce are the key, so two owners may use the same nonce without meeting. The mentions
// and the number of stored files are looked up along with the text's own columns.
std::optional<posted_text> server_text_find_nonce(sql_connection* connection, const server_text_values& values,
                                                  const std::vector<std::shared_ptr<mention_data>>& mentions)
{
    return find_posted_text(connection, "server_text", {{values.owner_id, "owner_id"}, {values.nonce, "nonce"}},
                            server_text_post(values), posted_mentions_sql, mentions, posted_files_sql);
}

// Compares one stored attachment with the row an insert would write, `created` aside.
// values.text_id must be the id of the text already stored, and index 0 means the attachment with
// the lowest id.
bool server_text_file_holds(sql_connection* connection, std::uint64_t index, const server_text_file_values& values)
{
    return posted_attachment_holds(connection, posted_attachment_sql, values.text_id, index,
                                   server_text_file_post(values));
}

std::uint32_t server_text_update(sql_connection* connection, std::uint64_t id, std::uint64_t modified,
                                 bool replace_text, std::string_view text, std::string_view signature, bool blob)
{
    sql_column_values assignments{{modified, "modified"}};
    // The two cases keep text and signature together: new text brings its signature, an empty text
    // sets both to NULL. Without replace_text neither column is touched and only `modified`
    // changes. `blob` has to agree with how the text was first stored, because the cipher key is
    // not consulted here.
    if (replace_text && !text.empty()) {
        assignments.push_back({sql_variant(signature, true), "signature"});
        assignments.push_back({sql_variant(text, blob), "text"});
    } else if (replace_text) {
        assignments.push_back({nullptr, "signature"});
        assignments.push_back({nullptr, "text"});
    }
    return static_cast<std::uint32_t>(sql_update_where(connection, "server_text", assignments, {id, "id"}));
}

std::string server_text_file_hash(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                  std::uint64_t text_id, bool image)
{
    // File, owner and text must all fit the same row, so a digest cannot be fetched by guessing a
    // file id alone.
    const sql_column_values conditions{{id, "id"}, {owner_id, "owner_id"}, {text_id, "text_id"}};
    // The flag chooses between the digest of the preview image and that of the file itself; the
    // conditions are the same.
    if (image)
        return select_string(connection, "server_text_file", "image_hash", conditions);
    return select_string(connection, "server_text_file", "hash", conditions);
}

std::vector<std::string> server_text_file_get_hashes(sql_connection* connection, std::uint64_t text_id)
{
    // Each file row brings two columns, so one file can contribute two digests to the list.
    return file_digests(sql_select_rows_where(connection, "server_text_file", "hash,image_hash", {text_id, "text_id"}));
}

std::vector<std::string> server_text_file_get_owner_hashes(sql_connection* connection, std::uint64_t owner_id)
{
    // The same two columns, gathered over all the files of an owner and not just those of one
    // text.
    return file_digests(
        sql_select_rows_where(connection, "server_text_file", "hash,image_hash", {owner_id, "owner_id"}));
}

} // namespace tav
