/*
 * Stores and reads direct texts in user_text, where each participant holds a row of their own for
 * the same message and the text_id column names the other participant's row. Reads run a union of
 * four branches (text, quote, files, mentions) and fold its rows into text_data; a page first
 * looks up the id that ends it, then selects the range up to that id. A post inserts the sender's
 * row, then the receiver's row with its link, and last user_text_set_partner completes the
 * sender's link. Insert and nonce lookup both build their columns with user_text_post, so a
 * repeated post is compared with just what an insert would have written. The overloads without a
 * connection lease one and call their namesakes.
 */
#include "db/table/user_text_table.h"

#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_row.h"
#include "db/sql_write.h"
#include "db/table/posted_text.h"
#include "db/table/table_statement.h"
#include "db/table/text_fold.h"
#include "db/table/text_removal.h"
#include "db/table/user_text_file_table.h"
#include "message/text_data.h"

namespace tav {
namespace {

// The inner select takes one page of ids nearest above the given id, and MAX picks the far end of
// it. With ids 10, 20, 30, 40 and a page of 2, starting after 10 takes 20 and 30 and gives 30. The
// ascending order matters: descending would take the newest texts and leave a gap after the given
// id.
constexpr std::string_view newer_bound_sql = "SELECT MAX(id) FROM (SELECT id from user_text WHERE owner_id = ? AND "
                                             "user_id = ? AND id > ? ORDER BY id ASC LIMIT ?) as s";
// Mirror of the newer bound: with ids 10, 20, 30, 40 and a page of 2, starting before 40 takes 30
// and 20, and MIN gives 20.
constexpr std::string_view older_bound_sql = "SELECT MIN(id) FROM (SELECT id from user_text WHERE owner_id = ? AND "
                                             "user_id = ? AND id < ? ORDER BY id DESC LIMIT ?) as s";
constexpr std::string_view max_id_sql = "SELECT MAX(id) FROM user_text WHERE owner_id = ? AND user_id = ?";
constexpr std::string_view min_id_sql = "SELECT MIN(id) FROM user_text WHERE owner_id = ? AND user_id = ?";
constexpr std::string_view is_owner_sql = "SELECT 1 FROM user_text WHERE id = ? AND owner_id = ?";
constexpr std::string_view is_ciphered_sql = "SELECT 1 FROM user_text WHERE id = ? AND cipher_text IS NOT NULL";
// Leaves quoted_id in place and only raises the flag, so a quoting text still shows that it once
// quoted something after the quoted row is gone.
constexpr std::string_view unquote_sql = "UPDATE user_text SET quote_removed = 1 WHERE quoted_id = ?";
constexpr std::string_view remove_sql = "DELETE FROM user_text WHERE id = ?";
constexpr std::string_view remove_conversation_sql = "DELETE FROM user_text WHERE owner_id = ? AND user_id = ?";
constexpr std::string_view remove_all_sql = "DELETE FROM user_text WHERE owner_id = ?";
// The order by id gives the mentions back in the order they were inserted, which is the list order
// of user_text_mention_insert_all, so they can be compared with a posted list.
constexpr std::string_view posted_mentions_sql =
    "SELECT user_id, position FROM user_text_mention WHERE text_id = ? ORDER BY id";
constexpr std::string_view posted_files_sql = "SELECT COUNT(*) FROM user_text_file WHERE text_id = ?";

// 39 columns: the text (0-10), its quoted text (11-21), a file (22-34), a mention (35-38).
// Columns 0 and 1 hold the text's id and quoted id in every branch. A quote, its files and
// its mentions come only from a copy of the reader's own: a quoted id naming another
// user's copy shows nothing of it.
constexpr std::string_view branches[] = {
    "SELECT ut.id, ut.quoted_id, ut.cipher_key, ut.cipher_text, ut.created, ut.modified, ut.quote_removed, ut.sent, "
    "ut.signature, ut.text, ut.urgent, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
    "0, 0 FROM user_text AS ut",
    "SELECT ut.id, ut.quoted_id, 0, 0, 0, 0, 0, 0, 0, 0, 0, ut2.id, ut2.quoted_id, ut2.cipher_key, ut2.cipher_text, "
    "ut2.created, ut2.modified, ut2.quote_removed, ut2.sent, ut2.signature, ut2.text, ut2.urgent, 0, 0, 0, 0, 0, 0, "
    "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 FROM user_text AS ut LEFT JOIN user_text AS ut2 ON ut2.id = ut.quoted_id AND "
    "ut2.owner_id = ut.owner_id",
    "SELECT ut.id, ut.quoted_id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, utf.id, utf.text_id, "
    "utf.animation, utf.cipher_key, utf.hash, utf.height, utf.image_hash, utf.image_height, utf.image_size, "
    "utf.image_width, utf.name, utf.size, utf.width, 0, 0, 0, 0 FROM user_text AS ut LEFT JOIN user_text_file AS "
    "utf ON (utf.text_id = ut.id OR (utf.text_id = ut.quoted_id AND utf.owner_id = ut.owner_id)) AND utf.hash IS NOT "
    "NULL",
    "SELECT ut.id, ut.quoted_id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
    "0, 0, 0, 0, 0, utm.text_id, utm.user_id, utm.position, u.name FROM user_text AS ut LEFT JOIN user_text_mention "
    "AS utm ON utm.text_id = ut.id OR (utm.text_id = ut.quoted_id AND utm.owner_id = ut.owner_id) LEFT JOIN user AS u "
    "ON utm.user_id = u.id",
};

// The text row sorts first among a text's rows: only it has a created time in column 4.
const std::string& one_sql()
{
    // Built once, on the first call, and shared afterwards. The condition is needed in each of the
    // four branches, so its placeholders occur four times and the reader must bind its values four
    // times, in the order written here. The sort name `created` is column 4 of the first branch;
    // the other branches have 0 there.
    static const auto sql =
        text_union_sql(branches, "ut.id = ? AND ut.owner_id = ? AND ut.user_id = ?", "ORDER BY created DESC");
    return sql;
}

const std::string& newer_sql()
{
    // Sorting by id first keeps all rows of one text together, and created then puts its text row
    // at their head. The range ends at an id instead of a LIMIT because a limit would count joined
    // rows, not texts: a text with three files and two mentions, quoting nothing, already gives 1
    // + 1 + 3 + 2 = 7 rows.
    static const auto sql = text_union_sql(branches, "ut.owner_id = ? AND ut.user_id = ? AND ut.id > ? AND ut.id <= ?",
                                           "ORDER BY id ASC, created DESC");
    return sql;
}

const std::string& older_sql()
{
    // The start id is excluded and the bound included, as in the newer form, but the bound is now
    // the lower end. Texts come newest first, while created still sorts descending so that the
    // text row leads its group.
    static const auto sql = text_union_sql(branches, "ut.owner_id = ? AND ut.user_id = ? AND ut.id < ? AND ut.id >= ?",
                                           "ORDER BY id DESC, created DESC");
    return sql;
}

// No owner column: texts and files belong to the reader's copy. The owner flag of a text
// tells whether the reader sent it; a file is marked the reader's only in a single read.
constexpr text_columns columns{
    .kinds = {{{text_row_kind::text, 4}, {text_row_kind::quote, 11}, {text_row_kind::file, 22},
               {text_row_kind::mention, 35}}},
    .kind_count = 4,
    .row_id = 0,
    .row_quoted_id = 1,
    .text = {.id = 0, .quoted_id = 1, .created = 4, .modified = 5, .quote_removed = 6, .sent = 7, .cipher_key = 2,
             .cipher_text = 3, .signature = 8, .text = 9, .urgent = 10},
    .quote = {.id = 11, .quoted_id = 12, .created = 15, .modified = 16, .quote_removed = 17, .sent = 18,
              .cipher_key = 13, .cipher_text = 14, .signature = 19, .text = 20, .urgent = 21},
    .file = {.id = 22, .text_id = 23, .animation = 24, .cipher_key = 25, .hash = 26, .height = 27, .image_hash = 28,
             .image_height = 29, .image_size = 30, .image_width = 31, .name = 32, .size = 33, .width = 34},
    .mention = {.text_id = 35, .user_id = 36, .position = 37, .name = 38},
    .text_owner = owner_rule::sent_column,
    .file_owner = owner_rule::single_read,
};

// Takes the id first, as the public functions do, but binds it third: both bound statements expect
// owner, user, id, page size.
std::uint64_t bound_query(sql_connection* connection, std::string_view sql, std::uint64_t id,
                          std::uint64_t owner_id, std::uint64_t user_id)
{
    return query_uint64(connection, sql, owner_id, user_id, id, user_text_page_size);
}

} // namespace

// Id, owner and user must all match, so an id from the other participant's copy gives nullptr just
// as an unknown id does. The row check comes first, so fold_text is reached only when the text
// exists.
std::shared_ptr<text_data> user_text_get(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                         std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, one_sql());
    bind_repeated(statement.get(), 4, id, owner_id, user_id);
    if (!has_row(statement.get()))
        return nullptr;
    return fold_text(statement.get(), columns, {.owner_id = owner_id});
}

std::vector<std::shared_ptr<text_data>> user_text_get_newer(sql_connection* connection, std::uint64_t id,
                                                            std::uint64_t owner_id, std::uint64_t user_id)
{
    // Two steps: find the last id of the page, then read everything up to it. A text added in
    // between with a higher id lies beyond the bound and cannot lengthen the page. A bound of 0
    // means that nothing is newer, and the large union is not run at all.
    const auto bound = user_text_get_newer_bound(connection, id, owner_id, user_id);
    if (bound == 0)
        return {};
    const auto statement = sql_prepare_statement(connection, newer_sql());
    bind_repeated(statement.get(), 4, owner_id, user_id, id, bound);
    // The conversation's newest id is handed over as a callable, so its query runs only if
    // fold_text_page asks for it.
    return fold_text_page(statement.get(), columns, {.owner_id = owner_id},
                          [&] { return user_text_get_max_id(connection, owner_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> user_text_get_older(sql_connection* connection, std::uint64_t id,
                                                            std::uint64_t owner_id, std::uint64_t user_id)
{
    // The start id is compared, not looked up, so it need not exist. An id of 0 has nothing below
    // it and gives an empty page; to read from the newest text, pass an id above the greatest one.
    const auto bound = user_text_get_older_bound(connection, id, owner_id, user_id);
    if (bound == 0)
        return {};
    const auto statement = sql_prepare_statement(connection, older_sql());
    bind_repeated(statement.get(), 4, owner_id, user_id, id, bound);
    return fold_text_page(statement.get(), columns, {.owner_id = owner_id},
                          [&] { return user_text_get_min_id(connection, owner_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> user_text_get_both(sql_connection* connection, std::uint64_t id,
                                                           std::uint64_t owner_id, std::uint64_t user_id)
{
    // Both page queries exclude the id itself, so the anchor is read on its own and cannot appear
    // twice. The result holds up to one page on each side plus the anchor. The sides are read even
    // when the anchor is gone, and join_both_sides is then told how to treat the gap.
    auto older = user_text_get_older(connection, id, owner_id, user_id);
    auto anchor = user_text_get(connection, id, owner_id, user_id);
    auto newer = user_text_get_newer(connection, id, owner_id, user_id);
    return join_both_sides(std::move(older), std::move(anchor), std::move(newer), missing_anchor_rule::mark_final);
}

std::uint64_t user_text_get_newer_bound(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                        std::uint64_t user_id)
{
    // MAX over no rows still yields one row, holding NULL. The page readers count on that arriving
    // here as 0, which works as a marker only as long as no text has the id 0.
    return bound_query(connection, newer_bound_sql, id, owner_id, user_id);
}

std::uint64_t user_text_get_older_bound(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                        std::uint64_t user_id)
{
    return bound_query(connection, older_bound_sql, id, owner_id, user_id);
}

std::uint64_t user_text_get_max_id(sql_connection* connection, std::uint64_t owner_id, std::uint64_t user_id)
{
    // Covers one copy only: the other participant's rows of the same conversation have other ids,
    // so the two copies have different ends.
    return query_uint64(connection, max_id_sql, owner_id, user_id);
}

std::uint64_t user_text_get_min_id(sql_connection* connection, std::uint64_t owner_id, std::uint64_t user_id)
{
    return query_uint64(connection, min_id_sql, owner_id, user_id);
}

bool user_text_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id)
{
    // False both for an id that does not exist and for one in somebody else's copy; the caller
    // cannot tell the two apart.
    return query_has_row(connection, is_owner_sql, id, owner_id);
}

bool user_text_is_ciphered(sql_connection* connection, std::uint64_t id)
{
    // Looks at cipher_text, not cipher_key, and takes no owner: the id alone picks the row, in
    // whichever copy it lies.
    return query_bool(connection, is_ciphered_sql, id);
}

std::uint32_t user_text_remove(sql_connection* connection, std::uint64_t id)
{
    // Needs both statements: one flags the texts quoting this id, the other deletes the row.
    // Neither checks an owner, so the caller must have settled whose text it is. The partner's row
    // has another id and is not matched.
    return remove_quoted_text(connection, "user_text_remove", unquote_sql, remove_sql, id);
}

std::uint32_t user_text_remove_conversation(sql_connection* connection, std::uint64_t owner_id,
                                            std::uint64_t user_id)
{
    // Matches one direction only. For users 5 and 7, owner 5 with user 7 removes the rows of 5's
    // copy, while those with owner 7 and user 5 are not matched.
    return execute_change(connection, remove_conversation_sql, owner_id, user_id);
}

std::uint32_t user_text_remove_all(sql_connection* connection, std::uint64_t owner_id)
{
    // Matches every conversation the owner has, but only in the owner's copies; rows that others
    // hold of the same conversations carry their own owner_id.
    return execute_change(connection, remove_all_sql, owner_id);
}

// Pooled forms.

std::shared_ptr<text_data> user_text_get(std::uint64_t id, std::uint64_t owner_id, std::uint64_t user_id)
{
    // The lambda parameter `c` selects the overload that takes a connection; without it the call
    // would resolve to this function again. The same holds for the forms below.
    return sql_pooled([&](sql_connection* c) { return user_text_get(c, id, owner_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> user_text_get_newer(std::uint64_t id, std::uint64_t owner_id,
                                                            std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_get_newer(c, id, owner_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> user_text_get_older(std::uint64_t id, std::uint64_t owner_id,
                                                            std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_get_older(c, id, owner_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> user_text_get_both(std::uint64_t id, std::uint64_t owner_id,
                                                           std::uint64_t user_id)
{
    // One lease spans the whole call, so the older page, the anchor and the newer page are read
    // over the same connection.
    return sql_pooled([&](sql_connection* c) { return user_text_get_both(c, id, owner_id, user_id); });
}

std::uint64_t user_text_get_newer_bound(std::uint64_t id, std::uint64_t owner_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_get_newer_bound(c, id, owner_id, user_id); });
}

std::uint64_t user_text_get_older_bound(std::uint64_t id, std::uint64_t owner_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_get_older_bound(c, id, owner_id, user_id); });
}

std::uint64_t user_text_get_max_id(std::uint64_t owner_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_get_max_id(c, owner_id, user_id); });
}

std::uint64_t user_text_get_min_id(std::uint64_t owner_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_get_min_id(c, owner_id, user_id); });
}

bool user_text_is_owner(std::uint64_t id, std::uint64_t owner_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_is_owner(c, id, owner_id); });
}

bool user_text_is_ciphered(std::uint64_t id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_is_ciphered(c, id); });
}

std::uint32_t user_text_remove(std::uint64_t id)
{
    // Flagging the quotes and deleting the row share the one leased connection.
    return sql_pooled([&](sql_connection* c) { return user_text_remove(c, id); });
}

std::uint32_t user_text_remove_conversation(std::uint64_t owner_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_remove_conversation(c, owner_id, user_id); });
}

std::uint32_t user_text_remove_all(std::uint64_t owner_id)
{
    return sql_pooled([&](sql_connection* c) { return user_text_remove_all(c, owner_id); });
}

namespace {

// Every column of a new copy but `created`. The link to the other copy only where the insert
// writes it (the receiver's copy): the sender's is set once both rows are in.
sql_column_values user_text_post(const user_text_values& values)
{
    // A cipher key decides how the text is stored: with one, text goes in as a blob, without one
    // as plain characters. The cipher_text column depends only on its own value, and a signature
    // is kept only beside a non-empty text, so a signature posted without text is not written.
    const bool ciphered = !values.cipher_key.empty();
    sql_column_values post{
        {values.nonce, "nonce"},
        {values.owner_id, "owner_id"},
        {values.sent, "sent"},
        {values.user_id, "user_id"},
        {value_if(ciphered, sql_variant(values.cipher_key, true)), "cipher_key"},
        {value_if(!values.cipher_text.empty(), sql_variant(values.cipher_text, true)), "cipher_text"},
        {value_if(values.quoted_id != 0, values.quoted_id), "quoted_id"},
        {value_if(!values.text.empty(), sql_variant(values.text, ciphered)), "text"},
        {value_if(!values.text.empty() && !values.signature.empty(), sql_variant(values.signature, true)),
         "signature"},
        {values.urgent, "urgent"}};
    // Appended only when known, not written as an empty value. The sender's values carry no
    // partner, so the nonce lookup does not compare this column for the sender's row, which by
    // then holds a link set after the insert.
    if (values.partner_id != 0)
        post.push_back({values.partner_id, "text_id"});
    return post;
}

} // namespace

std::uint64_t user_text_insert(sql_connection* connection, const user_text_values& values,
                               const std::vector<std::shared_ptr<mention_data>>& mentions)
{
    // The time is added here and not in user_text_post, because a repeated post carries a later
    // time and must still compare equal to the stored row.
    const std::uint64_t id =
        sql_insert(connection, "user_text", written_columns(values.created, user_text_post(values)));
    // Mentions refer to the text by its new id, so they can only follow a successful insert. They
    // are stored under the same owner as the text, which the quote join relies on when it matches
    // utm.owner_id. A caller that wants text and mentions to succeed or fail together has to hold
    // the transaction.
    if (id != 0 && !mentions.empty())
        user_text_mention_insert_all(connection, id, values.owner_id, mentions);
    return id;
}

std::uint32_t user_text_set_partner(sql_connection* connection, std::uint64_t id, std::uint64_t partner_id)
{
    // In user_text the column text_id means the other copy's row, unlike in the file and mention
    // tables, where it names the text they belong to. If the sender's row is 41 and the receiver's
    // 42, the receiver's is inserted with 41 and this call then writes 42 into row 41.
    return static_cast<std::uint32_t>(
        sql_update_column_where(connection, "user_text", {partner_id, "text_id"}, {id, "id"}));
}

std::uint32_t user_text_update(sql_connection* connection, std::uint64_t id, const text_change& change)
{
    // Changes the one row with this id; the other copy needs a call of its own with its own id.
    return static_cast<std::uint32_t>(
        sql_update_where(connection, "user_text", text_change_assignments(change), {id, "id"}));
}

std::optional<posted_text> user_text_find_nonce(sql_connection* connection, const user_text_values& sent,
                                                const user_text_values& received,
                                                const std::vector<std::shared_ptr<mention_data>>& mentions)
{
    // A nonce is looked up within one owner's conversation with one user, so the same number in
    // another conversation does not collide. All columns are fetched because the comparison below
    // needs each one that an insert writes.
    const auto row = sql_select_row_where_all(
        connection, "user_text", "*", {{sent.owner_id, "owner_id"}, {sent.user_id, "user_id"}, {sent.nonce, "nonce"}});
    if (!row)
        return std::nullopt;
    // Finding the nonce is not enough: `same` tells a true repeat from a nonce used again for
    // different content, judged on the sender's columns and the mentions.
    posted_text text =
        text_as_posted(connection, *row, user_text_post(sent), posted_mentions_sql, mentions, posted_files_sql);
    // The other copy, where it is still kept: its own key material, and its link to this one.
    if (const std::uint64_t partner = row->get_uint64("text_id"); text.same && partner != 0) {
        // Setting the partner makes user_text_post include text_id, so the link back is checked
        // too: if the sender's row is 41 and links to 42, row 42 must hold 41. The quoted id is
        // left out because a quote shows only from within its own copy, so the two copies' quoted
        // ids are not interchangeable.
        user_text_values other = received;
        other.partner_id = text.id;
        const auto copy = find_posted_row(connection, "user_text", {{partner, "id"}},
                                          without_column(user_text_post(other), "quoted_id"));
        // A link whose row cannot be found makes the result differ; only a link of 0 skips this
        // check.
        text.same = copy && copy->same;
    }
    return text;
}

std::uint64_t user_text_id_by_nonce(sql_connection* connection, std::uint64_t owner_id, std::uint64_t user_id,
                                    std::uint64_t nonce)
{
    // Gives just the id and compares no content; user_text_find_nonce is the one that tells
    // whether the post was the same.
    return select_uint64(connection, "user_text", "id",
                         {{owner_id, "owner_id"}, {user_id, "user_id"}, {nonce, "nonce"}});
}

bool user_text_in_conversation(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                               std::uint64_t user_id)
{
    // Reads the id back under all three conditions and takes 0 as no match.
    return select_uint64(connection, "user_text", "id", {{id, "id"}, {owner_id, "owner_id"}, {user_id, "user_id"}}) !=
           0;
}

std::uint64_t user_text_get_partner_id(sql_connection* connection, std::uint64_t id)
{
    return select_uint64_by(connection, "user_text", "text_id", {id, "id"});
}

std::optional<user_text_link> user_text_get_link(sql_connection* connection, std::uint64_t id)
{
    // Fetches the link and flags in one query. An empty result means there is no such row, while a
    // link with partner id 0 means the row exists without a partner, a difference that
    // user_text_get_partner_id does not express.
    const auto row = sql_select_row_where(connection, "user_text", "text_id,sent,cipher_text", {id, "id"});
    if (!row)
        return std::nullopt;
    return user_text_link{row->get_uint64("text_id"), row->get_bool("sent"), row->get_bool("cipher_text")};
}

std::optional<bool> user_text_is_sent(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                      std::uint64_t user_id)
{
    // Three outcomes: true for a text the owner sent, false for one received, and empty when the
    // id is not in this conversation. Callers must test for a value first, since an empty optional
    // and a false one mean different things.
    const auto row = sql_select_row_where_all(connection, "user_text", "sent",
                                              {{id, "id"}, {owner_id, "owner_id"}, {user_id, "user_id"}});
    if (!row)
        return std::nullopt;
    return row->get_bool("sent");
}

} // namespace tav
