/*
 * Stores, edits, removes and reads the texts of quantum conversations. A read runs a union of four
 * selects that yields separate rows for a text, its quoted text, its files and its mentions, and a
 * fold gathers those rows into text_data objects. Since one text spans several rows, a page cannot
 * be cut with a LIMIT on the union: a bound query first finds the id where the page ends, then the
 * union reads the window between anchor and bound. Inserting a text and looking one up by nonce
 * share one column list. The functions without a connection borrow a pooled one and call their
 * namesakes.
 */
#include "db/table/quantum_text_table.h"

#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_variant.h"
#include "db/sql_write.h"
#include "db/table/quantum_text_file_table.h"
#include "db/table/table_statement.h"
#include "db/table/text_fold.h"
#include "db/table/text_removal.h"
#include "message/text_data.h"

namespace tav {
namespace {

constexpr std::string_view is_owner_sql =
    "SELECT 1 FROM quantum_text WHERE id = ? AND quantum_id = ? AND owner_id = ?";
constexpr std::string_view remove_all_sql = "DELETE FROM quantum_text WHERE quantum_id = ?";
// An aggregate without GROUP BY gives one row even for an empty conversation, with NULL as its
// value; callers get that as 0.
constexpr std::string_view max_id_sql = "SELECT MAX(id) FROM quantum_text WHERE quantum_id = ?";
constexpr std::string_view min_id_sql = "SELECT MIN(id) FROM quantum_text WHERE quantum_id = ?";
// The inner select takes the ids nearest above the anchor, the outer one the farthest of them.
// With ids 5, 8, 9 and 12, anchor 5 and a limit of 2, the inner rows are 8 and 9 and the bound is
// 9. The inner ORDER BY is essential: without it the LIMIT could keep any ids above the anchor.
constexpr std::string_view newer_bound_sql = "SELECT MAX(id) FROM (SELECT id from quantum_text WHERE quantum_id = ? "
                                             "AND id > ? ORDER BY id ASC LIMIT ?) AS s";
// The mirror of newer_bound_sql: descending order keeps the ids nearest below the anchor. With ids
// 3, 7 and 9, anchor 10 and a limit of 2, the inner rows are 9 and 7 and the bound is 7.
constexpr std::string_view older_bound_sql = "SELECT MIN(id) FROM (SELECT id from quantum_text WHERE quantum_id = ? "
                                             "AND id < ? ORDER BY id DESC LIMIT ?) AS s";
// The limit applies to matches, newest first. Matches at 4, 20 and 31 give 4; once there are more
// matches than the limit, the older ones lie below the answer.
constexpr std::string_view search_bound_sql = "SELECT MIN(id) FROM (SELECT id from quantum_text WHERE quantum_id = ? "
                                              "AND text LIKE ? ORDER BY id DESC LIMIT ?) AS s";
// Takes the conversation and then the text, the same order as remove_sql, because both statements
// are handed to remove_quoted_text with a single pair of ids.
constexpr std::string_view unquote_sql = "UPDATE quantum_text set quote_removed = 1 WHERE quantum_id = ? AND quoted_id = ?";
constexpr std::string_view remove_sql = "DELETE FROM quantum_text WHERE quantum_id = ? AND id = ?";
// Ordering by id gives the mentions in the order they were written, so they can be set against a
// list in its own order.
constexpr std::string_view posted_mentions_sql =
    "SELECT user_id, position FROM quantum_text_mention WHERE text_id = ? ORDER BY id";
constexpr std::string_view posted_files_sql = "SELECT COUNT(*) FROM quantum_text_file WHERE text_id = ?";

// 35 columns: the text (0-8), its quoted text (9-17), a file (18-30), a mention (31-34).
constexpr std::string_view branches[] = {
    "SELECT qt.id, qt.owner_id, qt.quoted_id, qt.created, qt.modified, qt.quote_removed, qt.signature, qt.text, "
    "qt.urgent, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 FROM quantum_text AS qt",
    "SELECT qt.id, 0, qt.quoted_id, 0, 0, 0, 0, 0, 0, qt2.id, qt2.owner_id, qt2.quoted_id, qt2.created, "
    "qt2.modified, qt2.quote_removed, qt2.signature, qt2.text, qt2.urgent, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
    "0, 0, 0, 0 FROM quantum_text AS qt LEFT JOIN quantum_text AS qt2 ON qt2.id = qt.quoted_id",
    "SELECT qt.id, 0, qt.quoted_id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, qtf.id, qtf.owner_id, qtf.text_id, "
    "qtf.animation, qtf.hash, qtf.height, qtf.image_hash, qtf.image_height, qtf.image_size, qtf.image_width, "
    "qtf.name, qtf.size, qtf.width, 0, 0, 0, 0 FROM quantum_text AS qt LEFT JOIN quantum_text_file AS qtf ON "
    "qtf.text_id = qt.id OR qtf.text_id = qt.quoted_id",
    "SELECT qt.id, 0, qt.quoted_id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
    "0, qtm.text_id, qtm.user_id, qtm.position, u.name FROM quantum_text AS qt LEFT JOIN quantum_text_mention AS "
    "qtm ON qtm.text_id = qt.id OR qtm.text_id = qt.quoted_id LEFT JOIN user AS u ON qtm.user_id = u.id",
};

// The text row sorts first among a text's rows: only it has the owner in column 1.
const std::string& one_sql()
{
    // Built on the first call and kept for the life of the program; C++ makes that first
    // initialization thread-safe. The condition is repeated in each of the four branches, so a
    // reader must bind its two values four times, eight in all. owner_id in the ORDER BY is the
    // name the first branch gives column 1, where the other branches put 0.
    static const auto sql = text_union_sql(branches, "qt.id = ? AND qt.quantum_id = ?", "ORDER BY owner_id DESC");
    return sql;
}

const std::string& newer_sql()
{
    // The window leaves out the anchor and includes the bound. Sorting by id first keeps all rows
    // of one text together, and the second key puts the text's own row ahead of its quote, files
    // and mentions. The fold depends on that grouping.
    static const auto sql = text_union_sql(branches, "qt.quantum_id = ? AND qt.id > ? AND qt.id <= ?",
                                           "ORDER BY id ASC, owner_id DESC");
    return sql;
}

const std::string& older_sql()
{
    // Only the direction of the ids is reversed; owner_id stays descending so that the text's own
    // row still leads its group.
    static const auto sql = text_union_sql(branches, "qt.quantum_id = ? AND qt.id < ? AND qt.id >= ?",
                                           "ORDER BY id DESC, owner_id DESC");
    return sql;
}

// No social_id column: texts and files take the conversation's id from the read.
constexpr text_columns columns{
    .kinds = {{{text_row_kind::text, 3}, {text_row_kind::file, 18}, {text_row_kind::quote, 9},
               {text_row_kind::mention, 31}}},
    .kind_count = 4,
    .row_id = 0,
    .row_quoted_id = 2,
    .text = {.id = 0, .owner_id = 1, .quoted_id = 2, .created = 3, .modified = 4, .quote_removed = 5,
             .signature = 6, .text = 7, .urgent = 8},
    .quote = {.id = 9, .owner_id = 10, .quoted_id = 11, .created = 12, .modified = 13, .quote_removed = 14,
              .signature = 15, .text = 16, .urgent = 17},
    .file = {.id = 18, .owner_id = 19, .text_id = 20, .animation = 21, .hash = 22, .height = 23, .image_hash = 24,
             .image_height = 25, .image_size = 26, .image_width = 27, .name = 28, .size = 29, .width = 30},
    .mention = {.text_id = 31, .user_id = 32, .position = 33, .name = 34},
    .text_owner = owner_rule::compare_user,
    .file_owner = owner_rule::compare_user,
};

// Serves both bound statements because their placeholders agree: conversation, anchor, limit. The
// parameters come in the other order, id first, so take care when calling it.
std::uint64_t bound_query(sql_connection* connection, std::string_view sql, std::uint64_t id,
                          std::uint64_t quantum_id)
{
    return query_uint64(connection, sql, quantum_id, id, quantum_text_page_size);
}

} // namespace

bool quantum_text_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id,
                           std::uint64_t owner_id)
{
    return query_has_row(connection, is_owner_sql, id, quantum_id, owner_id);
}

namespace {

// Every column of a new text but `created`.
sql_column_values quantum_text_post(const quantum_text_values& values)
{
    // An empty text drops the signature as well: text "" with signature "abc" stores NULL in both
    // columns. quantum_text_find_nonce compares against this same list, so a rule changed here
    // changes what counts as the same post.
    return {{values.nonce, "nonce"},
            {values.owner_id, "owner_id"},
            {values.quantum_id, "quantum_id"},
            {values.urgent, "urgent"},
            {value_if(values.quoted_id != 0, values.quoted_id), "quoted_id"},
            {value_if(!values.text.empty(), sql_variant(values.text, true)), "text"},
            {value_if(!values.text.empty() && !values.signature.empty(), sql_variant(values.signature, true)),
             "signature"}};
}

} // namespace

std::uint64_t quantum_text_insert(sql_connection* connection, const quantum_text_values& values,
                                  const std::vector<std::shared_ptr<mention_data>>& mentions)
{
    const std::uint64_t id =
        sql_insert(connection, "quantum_text", written_columns(values.created, quantum_text_post(values)));
    // The mentions refer to the text by its new id, so the text has to go in first. An id of 0
    // means there is no row for them to refer to. The number of mentions inserted is not passed
    // on.
    if (id != 0 && !mentions.empty())
        quantum_text_mention_insert_all(connection, values.quantum_id, id, mentions);
    return id;
}

std::optional<posted_text> quantum_text_find_nonce(sql_connection* connection, const quantum_text_values& values,
                                                   const std::vector<std::shared_ptr<mention_data>>& mentions)
{
    // The nonce is looked up within one conversation and one owner, so the same number used by
    // someone else is no match. The column list lacks `created`, which lets a repeat sent later
    // still compare equal.
    return find_posted_text(connection, "quantum_text",
                            {{values.quantum_id, "quantum_id"}, {values.owner_id, "owner_id"}, {values.nonce, "nonce"}},
                            quantum_text_post(values), posted_mentions_sql, mentions, posted_files_sql);
}

bool quantum_text_exists(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id)
{
    return sql_exists_where_all(connection, "quantum_text", {{id, "id"}, {quantum_id, "quantum_id"}});
}

std::uint32_t quantum_text_update(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id,
                                  const quantum_text_changes& changes)
{
    // `modified` is written unconditionally, so the list of assignments is never empty, even when
    // neither replace flag is set.
    sql_column_values assignments{{changes.modified, "modified"}};
    // Text and signature change together or not at all, so a new text never keeps the signature of
    // the old one.
    if (changes.replace_text && !changes.text.empty()) {
        assignments.push_back({sql_variant(changes.signature, true), "signature"});
        assignments.push_back({sql_variant(changes.text, true), "text"});
    } else if (changes.replace_text) {
        // Clearing a text stores NULL, as an insert with an empty text does, and any signature
        // passed along is ignored.
        assignments.push_back({nullptr, "signature"});
        assignments.push_back({nullptr, "text"});
    }
    // The separate flag tells "set to false" from "leave as it is", which `urgent` alone could not
    // express.
    if (changes.replace_urgent)
        assignments.push_back({changes.urgent, "urgent"});
    return static_cast<std::uint32_t>(
        sql_update_where_all(connection, "quantum_text", assignments, {{quantum_id, "quantum_id"}, {id, "id"}}));
}

std::uint32_t quantum_text_remove(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id)
{
    // The ids are passed with the conversation first, the reverse of this function's own
    // parameters, to fit the placeholders of both statements.
    return remove_quoted_text(connection, "quantum_text_remove", unquote_sql, remove_sql, quantum_id, id);
}

// Needs no quote marking: the single removal marks only texts of the same conversation, and here
// those are deleted too.
std::uint32_t quantum_text_remove_all(sql_connection* connection, std::uint64_t quantum_id)
{
    return execute_change(connection, remove_all_sql, quantum_id);
}

std::shared_ptr<text_data> quantum_text_get(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id,
                                            std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, one_sql());
    // Four repeats, one for each branch of the union. This condition names the text before the
    // conversation, unlike the page queries.
    bind_repeated(statement.get(), 4, id, quantum_id);
    // This check both runs the query and answers the missing case, so fold_text starts with a row
    // at hand.
    if (!has_row(statement.get()))
        return nullptr;
    // `columns` finds each part by its index in the union. The columns it lists for the row kinds
    // (3, 18, 9 and 31) are a literal 0 in the other three branches, so a row counts as one kind
    // only. Change the branches and `columns` together.
    return fold_text(statement.get(), columns, {.user_id = user_id, .social_id = quantum_id});
}

std::vector<std::shared_ptr<text_data>> quantum_text_get_newer(sql_connection* connection, std::uint64_t id,
                                                               std::uint64_t quantum_id, std::uint64_t user_id)
{
    // With ids 10 to 40 and anchor 20 the bound is 36, and the union then reads the 16 texts from
    // 21 to 36. A bound of 0 means nothing lies above the anchor, so the larger query is skipped.
    const auto bound = quantum_text_get_newer_bound(connection, id, quantum_id);
    if (bound == 0)
        return {};
    const auto statement = sql_prepare_statement(connection, newer_sql());
    bind_repeated(statement.get(), 4, quantum_id, id, bound);
    // The conversation's highest id is handed over as a callable; it is what tells whether the
    // page reaches the newest text, the one that carries `last`.
    return fold_text_page(statement.get(), columns, {.user_id = user_id, .social_id = quantum_id},
                          [&] { return quantum_text_get_max_id(connection, quantum_id); });
}

std::vector<std::shared_ptr<text_data>> quantum_text_get_older(sql_connection* connection, std::uint64_t id,
                                                               std::uint64_t quantum_id, std::uint64_t user_id)
{
    // With ids 10 to 40 and anchor 20 only ten texts lie below, so the bound is 10 and the page
    // runs from 19 down to 10. An anchor of 0 has nothing below it and gives an empty page.
    const auto bound = quantum_text_get_older_bound(connection, id, quantum_id);
    if (bound == 0)
        return {};
    const auto statement = sql_prepare_statement(connection, older_sql());
    bind_repeated(statement.get(), 4, quantum_id, id, bound);
    return fold_text_page(statement.get(), columns, {.user_id = user_id, .social_id = quantum_id},
                          [&] { return quantum_text_get_min_id(connection, quantum_id); });
}

std::vector<std::shared_ptr<text_data>> quantum_text_get_both(sql_connection* connection, std::uint64_t id,
                                                              std::uint64_t quantum_id, std::uint64_t user_id)
{
    // Both windows exclude the anchor, so it is read on its own and cannot appear twice. The
    // result holds at most 16 + 1 + 16 = 33 texts. The older page arrives newest first and has to
    // be turned round to make the whole ascending.
    auto older = quantum_text_get_older(connection, id, quantum_id, user_id);
    auto anchor = quantum_text_get(connection, id, quantum_id, user_id);
    auto newer = quantum_text_get_newer(connection, id, quantum_id, user_id);
    return join_both_sides(std::move(older), std::move(anchor), std::move(newer), missing_anchor_rule::leave_flags);
}

std::uint64_t quantum_text_get_max_id(sql_connection* connection, std::uint64_t quantum_id)
{
    return query_uint64(connection, max_id_sql, quantum_id);
}

std::uint64_t quantum_text_get_min_id(sql_connection* connection, std::uint64_t quantum_id)
{
    return query_uint64(connection, min_id_sql, quantum_id);
}

std::uint64_t quantum_text_get_newer_bound(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id)
{
    return bound_query(connection, newer_bound_sql, id, quantum_id);
}

std::uint64_t quantum_text_get_older_bound(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id)
{
    return bound_query(connection, older_bound_sql, id, quantum_id);
}

std::uint64_t quantum_text_get_search_bound(sql_connection* connection, std::string_view text,
                                            std::uint64_t quantum_id)
{
    // A pattern that is too long gives the same 0 as a search without matches, so callers cannot
    // tell the two apart.
    if (!like_pattern_fits(text))
        return 0;
    // Held in a local because the string_view bound below refers to its characters, which must
    // stay alive until the query is done.
    const auto pattern = like_pattern(text);
    return query_uint64(connection, search_bound_sql, quantum_id, std::string_view{pattern}, quantum_text_search_limit);
}

// Pooled forms.

bool quantum_text_is_owner(std::uint64_t id, std::uint64_t quantum_id, std::uint64_t owner_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_text_is_owner(c, id, quantum_id, owner_id); });
}

std::uint32_t quantum_text_remove(std::uint64_t id, std::uint64_t quantum_id)
{
    // A lease of its own has no transaction of the caller's on it, so marking the quotes and
    // deleting the text are held together by the removal's own.
    return sql_pooled([&](sql_connection* c) { return quantum_text_remove(c, id, quantum_id); });
}

std::uint32_t quantum_text_remove_all(std::uint64_t quantum_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_text_remove_all(c, quantum_id); });
}

std::shared_ptr<text_data> quantum_text_get(std::uint64_t id, std::uint64_t quantum_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_text_get(c, id, quantum_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> quantum_text_get_newer(std::uint64_t id, std::uint64_t quantum_id,
                                                               std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_text_get_newer(c, id, quantum_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> quantum_text_get_older(std::uint64_t id, std::uint64_t quantum_id,
                                                               std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return quantum_text_get_older(c, id, quantum_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> quantum_text_get_both(std::uint64_t id, std::uint64_t quantum_id,
                                                              std::uint64_t user_id)
{
    // The older page, the anchor and the newer page, with their bound queries, all run on this one
    // lease instead of each taking a connection.
    return sql_pooled([&](sql_connection* c) { return quantum_text_get_both(c, id, quantum_id, user_id); });
}

} // namespace tav
