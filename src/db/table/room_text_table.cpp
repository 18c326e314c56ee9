/*
 * Stores, changes, deletes and reads the texts of rooms. A page is read in two steps: a bound
 * query turns the anchor and the page size into an id window, then a union statement reads the
 * rows of that window, which are folded into one record per text. The union's column order and the
 * `columns` map describe the same 40 positions and must change together. Insert and nonce lookup
 * share one column list, so a repeated post is compared with what a post would write. The
 * overloads without a connection lease one and forward to the forms that take it.
 */
#include "db/table/room_text_table.h"

#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "db/table/room_text_file_table.h"
#include "db/table/table_statement.h"
#include "db/table/text_fold.h"
#include "db/table/text_removal.h"
#include "message/text_data.h"

namespace tav {
namespace {

// Placeholders stand in the order id, room, owner. A missing text, a wrong room and a wrong owner
// all give no row, so the answer does not tell them apart.
constexpr std::string_view is_owner_sql = "SELECT 1 FROM room_text WHERE id = ? AND room_id = ? AND owner_id = ?";
// An insert stores a social_id of 0 as NULL, so for inserted texts this NULL test is the same as
// asking for a nonzero social_id.
constexpr std::string_view is_social_sql = "SELECT 1 FROM room_text WHERE id = ? AND social_id IS NOT NULL";
// MAX and MIN over no rows still give one row, holding NULL, so an empty room reaches the reader
// as a NULL value and not as a missing row.
constexpr std::string_view max_id_sql = "SELECT MAX(id) FROM room_text WHERE room_id = ?";
constexpr std::string_view min_id_sql = "SELECT MIN(id) FROM room_text WHERE room_id = ?";
// The inner query picks the lowest ids from the anchor up and the outer one takes the highest of
// them. With texts 50 to 80, anchor 50 and a limit of 16, the inner rows are 50 to 65 and the
// bound is 65. Descending order would pick the room's newest texts instead and leave a gap after
// the anchor.
constexpr std::string_view newer_bound_sql =
    "SELECT MAX(id) FROM (SELECT id from room_text WHERE room_id = ? AND id >= ? ORDER BY id ASC LIMIT ?) as s";
// The comparison is strict, so the anchor takes no place in the window. With texts 1 to 49 below
// anchor 50 the inner rows are 49 down to 34 and the bound is 34. With only three texts below the
// anchor the bound is the lowest of them.
constexpr std::string_view older_bound_sql =
    "SELECT MIN(id) FROM (SELECT id from room_text WHERE room_id = ? AND id < ? ORDER BY id DESC LIMIT ?) as s";
// LIMIT counts matching texts here, not all texts of the room. With matches at 90, 70 and 40 and a
// limit of 2, the bound would be 70 and 40 would fall outside the result.
constexpr std::string_view search_bound_sql =
    "SELECT MIN(id) FROM (SELECT id from room_text WHERE room_id = ? AND text LIKE ? ORDER BY id DESC LIMIT ?) as s";
// A quote is only ever of a text of the same room.
constexpr std::string_view unquote_sql = "UPDATE room_text set quote_removed = 1 WHERE room_id = ? AND quoted_id = ?";
// Takes room, then id, just as the unquote statement does, so one pair of values serves both.
constexpr std::string_view remove_sql = "DELETE FROM room_text WHERE room_id = ? AND id = ?";
// Ordered by row id so that the stored mentions come back in the order they were inserted and can
// be compared with a list.
constexpr std::string_view posted_mentions_sql =
    "SELECT user_id, position FROM room_text_mention WHERE text_id = ? ORDER BY id";
constexpr std::string_view posted_files_sql = "SELECT COUNT(*) FROM room_text_file WHERE text_id = ?";

// 40 columns: the text (0-10), its quoted text (11-21), a file (22-35), a mention (36-39). A
// quote, its files and its mentions are folded only from the text's own room: a quoted id
// never shows another room's content.
constexpr std::string_view branches[] = {
    "SELECT rt.id, rt.owner_id, rt.quoted_id, rt.social_id, rt.anonymous, rt.created, rt.modified, "
    "rt.quote_removed, rt.signature, rt.text, rt.urgent, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
    "0, 0, 0, 0, 0, 0, 0, 0, 0 FROM room_text AS rt",
    "SELECT rt.id, 0, rt.quoted_id, 0, 0, 0, 0, 0, 0, 0, 0, rt2.id, rt2.owner_id, rt2.quoted_id, rt2.social_id, "
    "rt2.anonymous, rt2.created, rt2.modified, rt2.quote_removed, rt2.signature, rt2.text, rt2.urgent, 0, 0, 0, 0, "
    "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 FROM room_text AS rt LEFT JOIN room_text AS rt2 ON rt2.id = "
    "rt.quoted_id AND rt2.room_id = rt.room_id",
    "SELECT rt.id, 0, rt.quoted_id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, rtf.id, rtf.owner_id, "
    "rtf.social_id, rtf.text_id, rtf.animation, rtf.hash, rtf.height, rtf.image_hash, rtf.image_height, "
    "rtf.image_size, rtf.image_width, rtf.name, rtf.size, rtf.width, 0, 0, 0, 0 FROM room_text AS rt LEFT JOIN "
    "room_text_file AS rtf ON (rtf.text_id = rt.id OR (rtf.text_id = rt.quoted_id AND rtf.room_id = rt.room_id)) "
    "AND rtf.hash IS NOT NULL",
    "SELECT rt.id, 0, rt.quoted_id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
    "0, 0, 0, 0, 0, 0, rtm.text_id, rtm.user_id, rtm.position, u.name FROM room_text AS rt LEFT JOIN "
    "room_text_mention AS rtm ON rtm.text_id = rt.id OR (rtm.text_id = rt.quoted_id AND rtm.room_id = "
    "rt.room_id) LEFT JOIN user AS u ON rtm.user_id = u.id",
};

// The text row sorts first among a text's rows: only it has the owner in column 1.
const std::string& one_sql()
{
    // The string is joined once, on the first call, and then lives until the program ends, so a
    // statement may keep a mere view of it. The condition applies to each branch and names id
    // before room, the reverse of the page statements below.
    static const auto sql = text_union_sql(branches, "rt.id = ? AND rt.room_id = ?", "ORDER BY owner_id DESC");
    return sql;
}

const std::string& newer_sql()
{
    // The window is closed by ids because a LIMIT would count rows, not texts: a text without a
    // quote but with two files and one mention fills 5 rows (text, unmatched quote, two files,
    // mention). The anchor is excluded and the bound included. Sorting by id keeps the rows of one
    // text together.
    static const auto sql = text_union_sql(branches, "rt.room_id = ? AND rt.id > ? AND rt.id <= ?",
                                           "ORDER BY id ASC, owner_id DESC");
    return sql;
}

const std::string& older_sql()
{
    // Here the bound is the lower edge, still included, and the newest text comes first.
    // Descending ids keep the rows of one text adjacent just as well, and owner_id stays
    // descending so that the text row leads.
    static const auto sql = text_union_sql(branches, "rt.room_id = ? AND rt.id < ? AND rt.id >= ?",
                                           "ORDER BY id DESC, owner_id DESC");
    return sql;
}

const std::string& search_sql()
{
    // The pattern is tested again although the bound came from a match, because other texts lie in
    // between: with matches at 90 and 70, texts 71 to 89 are in the window too. LIKE looks at the
    // text itself in each branch, not at its quote, so words found only in the quote give no hit.
    static const auto sql = text_union_sql(branches, "rt.room_id = ? AND rt.id >= ? AND rt.text LIKE ?",
                                           "ORDER BY id DESC, owner_id DESC");
    return sql;
}

// Positions count from 0. A column added to one branch must be added to all four, and the later
// numbers here shifted. Each entry of `kinds` names a column that can be nonzero only in its own
// branch: created (5), the quote's id (11), the file's id (22), the mention's text id (36). A left
// join without a match leaves that column NULL, so the row carries no quote, file or mention.
constexpr text_columns columns{
    .kinds = {{{text_row_kind::text, 5}, {text_row_kind::quote, 11}, {text_row_kind::file, 22},
               {text_row_kind::mention, 36}}},
    .kind_count = 4,
    .row_id = 0,
    .row_quoted_id = 2,
    .text = {.id = 0, .owner_id = 1, .quoted_id = 2, .social_id = 3, .anonymous = 4, .created = 5, .modified = 6,
             .quote_removed = 7, .signature = 8, .text = 9, .urgent = 10},
    .quote = {.id = 11, .owner_id = 12, .quoted_id = 13, .social_id = 14, .anonymous = 15, .created = 16,
              .modified = 17, .quote_removed = 18, .signature = 19, .text = 20, .urgent = 21},
    .file = {.id = 22, .owner_id = 23, .social_id = 24, .text_id = 25, .animation = 26, .hash = 27, .height = 28,
             .image_hash = 29, .image_height = 30, .image_size = 31, .image_width = 32, .name = 33, .size = 34,
             .width = 35},
    .mention = {.text_id = 36, .user_id = 37, .position = 38, .name = 39},
    .text_owner = owner_rule::compare_user,
    .file_owner = owner_rule::compare_user,
};

// Turns the arguments round: callers pass id, then room, while both bound statements want room,
// id, limit. Id and room have the same type, so a mix-up would compile and read the wrong window.
std::uint64_t bound_query(sql_connection* connection, std::string_view sql, std::uint64_t id, std::uint64_t room_id)
{
    return query_uint64(connection, sql, room_id, id, room_text_page_size);
}

} // namespace

bool room_text_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t room_id, std::uint64_t owner_id)
{
    return query_has_row(connection, is_owner_sql, id, room_id, owner_id);
}

namespace {

// Every column of a new text but `created`.
sql_column_values room_text_post(const room_text_values& values)
{
    // An empty text drops its signature as well, so this list never carries a signature without
    // its text. The second argument of sql_variant asks for a blob: with social_id 7 the text is
    // written as bytes, with social_id 0 as plain text, and a signature is bytes in either case.
    return {{values.anonymous, "anonymous"},
            {values.nonce, "nonce"},
            {values.owner_id, "owner_id"},
            {values.room_id, "room_id"},
            {value_if(values.quoted_id != 0, values.quoted_id), "quoted_id"},
            {value_if(values.social_id != 0, values.social_id), "social_id"},
            {value_if(!values.text.empty(), sql_variant(values.text, values.social_id != 0)), "text"},
            {value_if(!values.text.empty() && !values.signature.empty(), sql_variant(values.signature, true)),
             "signature"},
            {values.urgent, "urgent"}};
}

} // namespace

// The row goes in first because the mentions refer to its new id. The two writes are separate
// calls and no transaction is opened here, so a caller that needs both or neither must hold one
// around the call.
std::uint64_t room_text_insert(sql_connection* connection, const room_text_values& values,
                               const std::vector<std::shared_ptr<mention_data>>& mentions)
{
    const std::uint64_t id =
        sql_insert(connection, "room_text", written_columns(values.created, room_text_post(values)));
    if (id != 0 && !mentions.empty())
        room_text_mention_insert_all(connection, values.room_id, id, mentions);
    return id;
}

// Room, owner and nonce form the key together, so the same nonce from another user or in another
// room is a different post. `created` stays out of the comparison since a repeated post may carry
// a later time.
std::optional<posted_text> room_text_find_nonce(sql_connection* connection, const room_text_values& values,
                                                const std::vector<std::shared_ptr<mention_data>>& mentions)
{
    return find_posted_text(connection, "room_text",
                            {{values.room_id, "room_id"}, {values.owner_id, "owner_id"}, {values.nonce, "nonce"}},
                            room_text_post(values), posted_mentions_sql, mentions, posted_files_sql);
}

// Both conditions must hold for a row to change. Ownership is not among them; room_text_is_owner
// answers that separately.
std::uint32_t room_text_update(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                               const text_change& change)
{
    return static_cast<std::uint32_t>(sql_update_where_all(connection, "room_text", text_change_assignments(change),
                                                           {{id, "id"}, {room_id, "room_id"}}));
}

bool room_text_exists(sql_connection* connection, std::uint64_t id, std::uint64_t room_id)
{
    return sql_exists_where_all(connection, "room_text", {{id, "id"}, {room_id, "room_id"}});
}

// Asks by id alone, without a room. A missing text and a text without a social_id both answer
// false.
bool room_text_is_social(sql_connection* connection, std::uint64_t id)
{
    return query_bool(connection, is_social_sql, id);
}

std::uint32_t room_text_remove(sql_connection* connection, std::uint64_t id, std::uint64_t room_id)
{
    return remove_quoted_text(connection, "room_text_remove", unquote_sql, remove_sql, room_id, id);
}

std::shared_ptr<text_data> room_text_get(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                                         std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, one_sql());
    // Each of the four branches holds the same two placeholders, so the pair is bound four times,
    // 8 values in all. The count must follow the number of branches.
    bind_repeated(statement.get(), 4, id, room_id);
    // This also moves the statement to its first row, where fold_text takes over. The page folds
    // below are instead handed a statement that has only been bound.
    if (!has_row(statement.get()))
        return nullptr;
    return fold_text(statement.get(), columns, {.user_id = user_id});
}

std::vector<std::shared_ptr<text_data>> room_text_get_newer(sql_connection* connection, std::uint64_t id,
                                                            std::uint64_t room_id, std::uint64_t user_id)
{
    // A bound of 0 means no text at or above the anchor. When the anchor is the newest text the
    // bound equals id, and the window above id and up to id is empty, so the second query yields
    // the empty page.
    const auto bound = room_text_get_newer_bound(connection, id, room_id);
    if (bound == 0)
        return {};
    const auto statement = sql_prepare_statement(connection, newer_sql());
    bind_repeated(statement.get(), 4, room_id, id, bound);
    // The callable supplies the room's highest id, the mark by which a page is known to reach the
    // newest text.
    return fold_text_page(statement.get(), columns, {.user_id = user_id},
                          [&] { return room_text_get_max_id(connection, room_id); });
}

std::vector<std::shared_ptr<text_data>> room_text_get_older(sql_connection* connection, std::uint64_t id,
                                                            std::uint64_t room_id, std::uint64_t user_id)
{
    const auto bound = room_text_get_older_bound(connection, id, room_id);
    if (bound == 0)
        return {};
    const auto statement = sql_prepare_statement(connection, older_sql());
    bind_repeated(statement.get(), 4, room_id, id, bound);
    // Going down, the end of the room is its lowest id, so the lookup is the minimum.
    return fold_text_page(statement.get(), columns, {.user_id = user_id},
                          [&] { return room_text_get_min_id(connection, room_id); });
}

std::vector<std::shared_ptr<text_data>> room_text_get_both(sql_connection* connection, std::uint64_t id,
                                                           std::uint64_t room_id, std::uint64_t user_id)
{
    // With texts 1 to 100 and anchor 50 the reads give 49 down to 34, then 50, then 51 to 65: 32
    // texts. Without a text 50 the newer window reaches 66, and the total is 32 again.
    auto older = room_text_get_older(connection, id, room_id, user_id);
    auto anchor = room_text_get(connection, id, room_id, user_id);
    auto newer = room_text_get_newer(connection, id, room_id, user_id);
    // The anchor may be null here; the last argument chooses how the join sets `last` in that
    // case.
    return join_both_sides(std::move(older), std::move(anchor), std::move(newer), missing_anchor_rule::mark_final);
}

std::vector<std::shared_ptr<text_data>> room_text_search(sql_connection* connection, std::string_view text,
                                                         std::uint64_t room_id, std::uint64_t user_id)
{
    if (!like_pattern_fits(text))
        return {};
    const auto bound = room_text_get_search_bound(connection, text, room_id);
    if (bound == 0)
        return {};
    // Declared before the statement and therefore destroyed after it, so a bound view of the
    // pattern stays valid while rows are read.
    const auto pattern = like_pattern(text);
    const auto statement = sql_prepare_statement(connection, search_sql());
    bind_repeated(statement.get(), 4, room_id, bound, std::string_view{pattern});
    // No end lookup, unlike the page reads: the edge of a search is set by the match limit, not by
    // an end of the room.
    return fold_text_page(statement.get(), columns, {.user_id = user_id}, nullptr);
}

std::uint64_t room_text_get_max_id(sql_connection* connection, std::uint64_t room_id)
{
    return query_uint64(connection, max_id_sql, room_id);
}

std::uint64_t room_text_get_min_id(sql_connection* connection, std::uint64_t room_id)
{
    return query_uint64(connection, min_id_sql, room_id);
}

std::uint64_t room_text_get_newer_bound(sql_connection* connection, std::uint64_t id, std::uint64_t room_id)
{
    return bound_query(connection, newer_bound_sql, id, room_id);
}

std::uint64_t room_text_get_older_bound(sql_connection* connection, std::uint64_t id, std::uint64_t room_id)
{
    return bound_query(connection, older_bound_sql, id, room_id);
}

std::uint64_t room_text_get_search_bound(sql_connection* connection, std::string_view text, std::uint64_t room_id)
{
    // Checked here as well because this function can be called without room_text_search.
    if (!like_pattern_fits(text))
        return 0;
    const auto pattern = like_pattern(text);
    return query_uint64(connection, search_bound_sql, room_id, std::string_view{pattern}, room_text_search_limit);
}

// Pooled forms.

bool room_text_is_owner(std::uint64_t id, std::uint64_t room_id, std::uint64_t owner_id)
{
    // The connection argument selects the overload above. A caller inside a transaction should use
    // that form directly, since a separately leased connection takes no part in the transaction.
    return sql_pooled([&](sql_connection* c) { return room_text_is_owner(c, id, room_id, owner_id); });
}

bool room_text_is_social(std::uint64_t id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_is_social(c, id); });
}

std::uint32_t room_text_remove(std::uint64_t id, std::uint64_t room_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_remove(c, id, room_id); });
}

std::shared_ptr<text_data> room_text_get(std::uint64_t id, std::uint64_t room_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_get(c, id, room_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> room_text_get_newer(std::uint64_t id, std::uint64_t room_id,
                                                            std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_get_newer(c, id, room_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> room_text_get_older(std::uint64_t id, std::uint64_t room_id,
                                                            std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_get_older(c, id, room_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> room_text_get_both(std::uint64_t id, std::uint64_t room_id,
                                                           std::uint64_t user_id)
{
    // One lease covers the older page, the anchor and the newer page together.
    return sql_pooled([&](sql_connection* c) { return room_text_get_both(c, id, room_id, user_id); });
}

std::vector<std::shared_ptr<text_data>> room_text_search(std::string_view text, std::uint64_t room_id,
                                                         std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_search(c, text, room_id, user_id); });
}

std::uint64_t room_text_get_max_id(std::uint64_t room_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_get_max_id(c, room_id); });
}

std::uint64_t room_text_get_min_id(std::uint64_t room_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_get_min_id(c, room_id); });
}

std::uint64_t room_text_get_newer_bound(std::uint64_t id, std::uint64_t room_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_get_newer_bound(c, id, room_id); });
}

std::uint64_t room_text_get_older_bound(std::uint64_t id, std::uint64_t room_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_get_older_bound(c, id, room_id); });
}

std::uint64_t room_text_get_search_bound(std::string_view text, std::uint64_t room_id)
{
    return sql_pooled([&](sql_connection* c) { return room_text_get_search_bound(c, text, room_id); });
}

} // namespace tav
