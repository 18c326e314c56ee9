/*
 * Reads and changes the rows of room_file and room_folder, the folder tree of a room, through SQL
 * texts held as constants. Folder id 0 in the calls stands for the top level, stored as NULL, so
 * most reads come in two texts, one for a folder and one for the top. Lookups of names, nonces and
 * taken keys are separate from the inserts, updates and moves they guard, so a caller makes them
 * first, on the same connection. Digests of stored content likewise have to be read before the
 * rows that name them are removed. The forms that take a connection do the work; those at the end
 * borrow one from the pool for a single read.
 */
#include "db/table/room_file_table.h"

#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_row.h"
#include "db/sql_savepoint.h"
#include "db/sql_write.h"
#include "db/table/file_row.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "message/atomic_bits.h"
#include "message/file_data.h"
#include "message/folder_data.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_edit_folder_request.h"

#include <string>

namespace tav {
namespace {

// These four texts match by id alone and have no room in their condition, unlike the reads and
// changes by id and room further down. A row of any room can answer them.
constexpr std::string_view file_is_owner_sql = "SELECT 1 FROM room_file WHERE id = ? AND owner_id = ?";
constexpr std::string_view file_is_social_sql = "SELECT 1 FROM room_file WHERE id = ? AND social_id IS NOT NULL";
constexpr std::string_view folder_is_owner_sql = "SELECT 1 FROM room_folder WHERE id = ? AND owner_id = ?";
constexpr std::string_view folder_is_social_sql = "SELECT 1 FROM room_folder WHERE id = ? AND social_id IS NOT NULL";

// The upload's key (nonce, owner, room, folder) on another file of the folder: the nonce of a
// new file's request, or the one a replacement keeps.
constexpr std::string_view new_file_key_taken_sql =
    "SELECT 1 FROM room_file WHERE folder_id = ? AND room_id = ? AND owner_id = ? AND nonce = ? LIMIT 1";
// The nonce is taken from the replaced row because a replacement does not write that column, while
// the owner is bound because a replacement does write it. The id <> ? part keeps the row from
// colliding with itself.
constexpr std::string_view replacing_key_taken_sql =
    "SELECT 1 FROM room_file WHERE folder_id = ? AND room_id = ? AND owner_id = ? AND id <> ? AND nonce = (SELECT "
    "nonce FROM room_file WHERE id = ?) LIMIT 1";

// A moved file's or folder's key (nonce, owner, room, folder) on another row of the target
// folder: the moved row keeps its owner and nonce. Each lookup is by the key's own index.
constexpr std::string_view moved_file_key_taken_sql =
    "SELECT 1 FROM room_file WHERE folder_id = ? AND room_id = ? AND id <> ? AND owner_id = (SELECT owner_id FROM "
    "room_file WHERE id = ?) AND nonce = (SELECT nonce FROM room_file WHERE id = ?) LIMIT 1";
// The nonce bound here is the request's timestamp, the same value that the insert stores.
constexpr std::string_view new_folder_key_taken_sql =
    "SELECT 1 FROM room_folder WHERE folder_id = ? AND room_id = ? AND owner_id = ? AND nonce = ? LIMIT 1";
// The id is bound three times: to leave out the moved row, to read its owner and to read its
// nonce. Should that nonce be NULL, the comparison is never true and the move counts as free,
// which agrees with how the unique key treats NULL.
constexpr std::string_view moved_folder_key_taken_sql =
    "SELECT 1 FROM room_folder WHERE folder_id = ? AND room_id = ? AND id <> ? AND owner_id = (SELECT owner_id FROM "
    "room_folder WHERE id = ?) AND nonce = (SELECT nonce FROM room_folder WHERE id = ?) LIMIT 1";

// The order of these columns is a contract with file_row below, which reads them by position. A
// column added or moved here has to be added or moved there as well.
constexpr std::string_view file_head =
    "SELECT id, folder_id, owner_id, social_id, animation, created, hash, height, image_hash, image_height, "
    "image_size, image_width, modified, name, size, width FROM room_file WHERE ";
// room_folder_from_row reads these columns by number, 0 for id up to 10 for name, so the order
// here and the numbers there change together.
constexpr std::string_view folder_head = "SELECT id, folder_id, owner_id, social_id, created, image_hash, "
                                         "image_height, image_size, image_width, modified, name FROM room_folder WHERE ";

// The tails follow directly on a head that ends in "WHERE ", so each starts with a condition. The
// order of its placeholders is the order in which the reading method binds its values.
constexpr std::string_view file_tail = "id = ? AND room_id = ?";
// Listings leave out rows whose hash is NULL; the read of one file by its id does not.
constexpr std::string_view files_tail =
    "folder_id = ? AND room_id = ? AND hash IS NOT NULL ORDER BY name ASC";
// The top level needs its own text: in SQL "folder_id = NULL" is true for no row, so NULL cannot
// simply be bound to the folder's placeholder.
constexpr std::string_view top_files_tail =
    "room_id = ? AND folder_id IS NULL AND hash IS NOT NULL ORDER BY name ASC";
// LIMIT comes before OFFSET, so the page size is bound before the offset.
constexpr std::string_view files_page_tail =
    "folder_id = ? AND room_id = ? AND hash IS NOT NULL ORDER BY name ASC LIMIT ? OFFSET ?";
constexpr std::string_view top_files_page_tail =
    "room_id = ? AND folder_id IS NULL AND hash IS NOT NULL ORDER BY name ASC LIMIT ? OFFSET ?";
// Serves both heads, as both tables have a room_id and a name. There is no folder condition, so a
// search covers the whole room at every depth.
constexpr std::string_view search_tail = "room_id = ? AND name LIKE ? ORDER BY name ASC LIMIT ?";
constexpr std::string_view folder_tail = "id = ? AND room_id = ?";
constexpr std::string_view folders_tail = "folder_id = ? AND room_id = ? ORDER BY name ASC";
constexpr std::string_view top_folders_tail = "room_id = ? AND folder_id IS NULL ORDER BY name ASC";
// The cursor is the place of folder after_id in the page's own order (name, then id for
// folders of one name), so that pages neither skip nor repeat a folder. It counts only when
// it names a sibling of the listed folders: an id of another room or parent places nothing
// (it would tell where a name the caller may not see falls among the caller's own), and a
// folder removed between two pages has no place left; either way the listing starts over,
// where folders may repeat but none is lost.
constexpr std::string_view folders_page_tail =
    "(NOT EXISTS (SELECT 1 FROM room_folder WHERE id = ? AND room_id = ? AND folder_id = ?) OR (name, id) > (SELECT "
    "name, id FROM room_folder WHERE id = ? AND room_id = ? AND folder_id = ?)) AND folder_id = ? AND room_id = ? "
    "ORDER BY name ASC, id ASC LIMIT ?";
// The same cursor for the top level. The parent is tested with IS NULL instead of a placeholder,
// which leaves two values for each cursor lookup instead of three.
constexpr std::string_view top_folders_page_tail =
    "(NOT EXISTS (SELECT 1 FROM room_folder WHERE id = ? AND room_id = ? AND folder_id IS NULL) OR (name, id) > "
    "(SELECT name, id FROM room_folder WHERE id = ? AND room_id = ? AND folder_id IS NULL)) AND room_id = ? AND "
    "folder_id IS NULL ORDER BY name ASC, id ASC LIMIT ?";

// A row a level, each joined to the one below by the primary key; the depth stops the walk.
constexpr std::string_view folder_chain_sql =
    "WITH RECURSIVE chain(id, depth) AS (SELECT id, 1 FROM room_folder WHERE id = ? UNION ALL "
    "SELECT f.folder_id, c.depth + 1 FROM chain AS c INNER JOIN room_folder AS f ON f.id = c.id "
    "WHERE f.folder_id IS NOT NULL AND c.depth < ?) SELECT id FROM chain";
// UNION also drops duplicates, so a file whose content and preview have the same digest gives it
// once. Each half has its own id and room placeholders.
constexpr std::string_view file_digests_sql =
    "SELECT hash FROM room_file WHERE id = ? AND room_id = ? AND hash IS NOT NULL UNION "
    "SELECT image_hash FROM room_file WHERE id = ? AND room_id = ? AND image_hash IS NOT NULL";
// UNION, not UNION ALL: a folder already in the tree is not walked again, so a cycle that an
// older database may hold ends instead of holding the strand forever.
constexpr std::string_view folder_tree_digests_sql =
    "WITH RECURSIVE tree(id) AS (SELECT id FROM room_folder WHERE id = ? AND room_id = ? UNION "
    "SELECT f.id FROM room_folder AS f INNER JOIN tree AS t ON f.folder_id = t.id) "
    "SELECT image_hash FROM room_folder WHERE id IN (SELECT id FROM tree) AND image_hash IS NOT NULL UNION "
    "SELECT hash FROM room_file WHERE folder_id IN (SELECT id FROM tree) AND hash IS NOT NULL UNION "
    "SELECT image_hash FROM room_file WHERE folder_id IN (SELECT id FROM tree) AND image_hash IS NOT NULL";
// The database follows a cascade as nested steps and stops past 1,000 of them, so a chain
// deeper than that could never go by its top's delete alone. Before that delete, every folder
// under the removed one that holds a folder, and is not the removed one's child already, is
// made its child: a folder left where it was then holds none, and the delete reaches every
// folder within two steps and every file within three, however deep the tree was. Folders
// without sub-folders, the most of a tree, are not written. The lifted folders' nonces are
// cleared: folders of one owner and nonce under different parents become siblings, and NULLs
// never meet in the table's key (nonce, owner, room, folder). Nothing sees the change, which
// is deleted in the same transaction. UNION ends a cycle an older database may hold.
constexpr std::string_view folder_tree_flatten_sql =
    "WITH RECURSIVE tree(id) AS (SELECT id FROM room_folder WHERE id = ? AND room_id = ? UNION "
    "SELECT f.id FROM room_folder AS f INNER JOIN tree AS t ON f.folder_id = t.id) "
    "UPDATE room_folder SET folder_id = ?, nonce = NULL WHERE id IN (SELECT id FROM tree) AND id <> ? AND "
    "folder_id <> ? AND EXISTS (SELECT 1 FROM room_folder AS sub WHERE sub.folder_id = room_folder.id)";
// MariaDB takes no WITH before an UPDATE; the tree joins as a derived table instead, which it
// reads whole before the first row changes. Its placeholders come in the same order. (There
// the cascade stops past 15 steps, so the lift is what lets a folder of 16 levels go at all.)
constexpr std::string_view maria_folder_tree_flatten_sql =
    "UPDATE room_folder AS f INNER JOIN (WITH RECURSIVE tree(id) AS (SELECT id FROM room_folder WHERE id = ? AND "
    "room_id = ? UNION SELECT c.id FROM room_folder AS c INNER JOIN tree AS t ON c.folder_id = t.id) SELECT t.id "
    "FROM tree AS t WHERE t.id <> ? AND EXISTS (SELECT 1 FROM room_folder AS sub WHERE sub.folder_id = t.id)) AS "
    "lifted ON lifted.id = f.id SET f.folder_id = ?, f.nonce = NULL WHERE f.folder_id <> ?";
// For a whole room, or every room of a channel, the same end is simpler: every folder that
// holds a folder and lies two levels deep or more goes to the top level (NULLs never meet in
// the key). A folder left where it was is then at the top, or a top folder's child holding
// only folders that hold none, so the room's delete reaches each folder within three steps of
// its own; the trees most rooms hold, two levels deep, are not written at all.
#define TAV_ROOMS_FOLDERS_UNNEST_SQL(rooms)                                                                  \
    "UPDATE room_folder SET folder_id = NULL WHERE room_id IN (" rooms ") AND folder_id IS NOT NULL AND "    \
    "EXISTS (SELECT 1 FROM room_folder AS sub WHERE sub.folder_id = room_folder.id) AND "                    \
    "EXISTS (SELECT 1 FROM room_folder AS up WHERE up.id = room_folder.folder_id AND up.folder_id IS NOT NULL)"
// The macro pastes its argument between string literals, so the whole text is still joined at
// compile time. Here the list of rooms is a single placeholder for one room id.
constexpr std::string_view room_folders_unnest_sql = TAV_ROOMS_FOLDERS_UNNEST_SQL("?");
// The list of rooms is a subquery here, and the one placeholder takes a channel id instead of a
// room id.
constexpr std::string_view channel_room_folders_unnest_sql =
    TAV_ROOMS_FOLDERS_UNNEST_SQL("SELECT id FROM room WHERE channel_id = ?");
#undef TAV_ROOMS_FOLDERS_UNNEST_SQL
// Everything the rooms chosen by the `rooms` condition name: their pictures, their folders'
// pictures, and the files and previews of their files and text attachments.
#define TAV_ROOMS_DIGESTS_SQL(rooms)                                                                       \
    "SELECT image_hash FROM room WHERE id IN (" rooms ") AND image_hash IS NOT NULL UNION "                   \
    "SELECT image_hash FROM room_folder WHERE room_id IN (" rooms ") AND image_hash IS NOT NULL UNION "       \
    "SELECT hash FROM room_file WHERE room_id IN (" rooms ") AND hash IS NOT NULL UNION "                     \
    "SELECT image_hash FROM room_file WHERE room_id IN (" rooms ") AND image_hash IS NOT NULL UNION "         \
    "SELECT hash FROM room_text_file WHERE room_id IN (" rooms ") AND hash IS NOT NULL UNION "                \
    "SELECT image_hash FROM room_text_file WHERE room_id IN (" rooms ") AND image_hash IS NOT NULL"
// The room condition stands once in every SELECT of the union, so the same room id has to be bound
// for each of them.
constexpr std::string_view room_digests_sql = TAV_ROOMS_DIGESTS_SQL("?");
// Each SELECT repeats the subquery with its own placeholder, so the channel id is bound as often
// as the room id is in the text above.
constexpr std::string_view channel_rooms_digests_sql =
    TAV_ROOMS_DIGESTS_SQL("SELECT id FROM room WHERE channel_id = ?");
#undef TAV_ROOMS_DIGESTS_SQL
// Must equal the number of SELECTs in the macro above, two for each pair of content and preview
// plus one each for the room's and the folders' pictures: 1 + 1 + 2 + 2 = 6. A SELECT added there
// without raising this would leave a placeholder without its value.
constexpr int rooms_digests_branches = 6;

// The statements' texts are a head and a tail; the query keeps only a view of its text, so
// each pair is joined once and kept.
template <const std::string_view& Head, const std::string_view& Tail>
const std::string& sql()
{
    // Each pair of head and tail is its own instance of the template, with its own static. The
    // first call builds the text, and C++ makes that initialization happen once even when several
    // threads arrive together.
    static const std::string text = std::string{Head} + std::string{Tail};
    // Returned by reference to the static, so a view taken of it stays valid after the statement
    // that uses it is gone.
    return text;
}

// Positions in file_head, counted from 0: hash is the seventh column there and so has number 6,
// width the sixteenth and so 15.
constexpr file_columns file_row{.id = 0, .folder_id = 1, .owner_id = 2, .social_id = 3, .animation = 4,
                                .created = 5, .hash = 6, .height = 7, .image_hash = 8, .image_height = 9,
                                .image_size = 10, .image_width = 11, .modified = 12, .name = 13, .size = 14,
                                .width = 15};

// Fits only a statement that begins with file_head. The user is the one who asks, not the owner of
// the file.
std::shared_ptr<file_data> room_file_from_row(sql_query* query, std::uint64_t user_id)
{
    return file_from_row(query, file_row, {.user_id = user_id});
}

// Fits only a statement that begins with folder_head, and has to be called while the query stands
// on a row.
std::shared_ptr<folder_data> room_folder_from_row(sql_query* query, std::uint64_t user_id)
{
    auto folder = std::make_shared<folder_data>();
    folder->id = query->get_uint64(0);
    folder->folder_id = query->get_uint64(1);
    folder->owner_id = query->get_uint64(2);
    folder->social_id = query->get_uint64(3);
    folder->created = query->get_uint64(4);
    folder->set_image_hash(query->get_string_view(5));
    folder->image_height = query->get_uint32(6);
    folder->image_size = query->get_uint32(7);
    folder->image_width = query->get_uint32(8);
    folder->modified = query->get_uint64(9);
    folder->set_name(query->get_string_view(10));
    // The owner bit is worked out for the user who asks and is not stored. The same row read for
    // user 3 and for user 4 can differ in it, so a folder built for one user should not be handed
    // to another.
    set_bits(folder->bits, folder_data::bit_owner, folder->owner_id == user_id);
    return folder;
}

// Runs a statement whose values are already bound and turns its rows into files in the statement's
// order. Callers that pass no max_bytes, such as the pages and searches, have a LIMIT in their SQL
// instead.
std::vector<std::shared_ptr<file_data>> read_files(sql_statement* statement, std::uint64_t user_id,
                                                   std::uint64_t max_bytes = unbounded_listing)
{
    statement->run();
    return read_rows_within(statement, [user_id](sql_query* row) { return room_file_from_row(row, user_id); },
                            max_bytes);
}

// Runs a bound statement whose only column is a digest. The SQL already leaves out NULL.
std::vector<std::string> read_digests(sql_statement* statement)
{
    statement->run();
    auto digests = read_rows(statement, [](sql_query* row) { return row->get_string(0); });
    // An empty string is not NULL and passes the SQL's conditions, so it is dropped here; callers
    // get only digests that have some text.
    std::erase_if(digests, [](const std::string& digest) { return digest.empty(); });
    return digests;
}

// The folders' counterpart of read_files, with the same split between a byte limit and a LIMIT in
// the SQL.
std::vector<std::shared_ptr<folder_data>> read_folders(sql_statement* statement, std::uint64_t user_id,
                                                       std::uint64_t max_bytes = unbounded_listing)
{
    statement->run();
    return read_rows_within(statement, [user_id](sql_query* row) { return room_folder_from_row(row, user_id); },
                            max_bytes);
}

// The folder's condition and assignment: NULL at the top level.
sql_column_value folder_term(std::uint64_t folder_id)
{
    // Both branches carry the column's name, so the result can stand in a list of conditions as
    // well as in a list of assignments. Folder 12 gives folder_id 12, and folder 0 gives a NULL
    // folder_id.
    return folder_id != 0 ? sql_column_value{folder_id, "folder_id"} : sql_column_value{nullptr, "folder_id"};
}

// An upload's content columns; the preview ones are NULL without preview bytes, the social
// id NULL when 0.
sql_column_values upload_columns(const room_add_file_request& add, std::uint64_t owner_id, std::uint64_t created,
                                 bool animation)
{
    // The preview's bytes alone decide whether there is a preview. A request with an image hash
    // and sizes but no bytes stores NULL in all four preview columns, so they are filled together
    // or not at all.
    const bool image = !add.image.empty();
    const auto image_value = [image](const sql_variant& value) { return image ? value : sql_variant(nullptr); };
    const sql_variant social = add.has_social_id() ? sql_variant(add.social_id) : sql_variant(nullptr);
    // Name, nonce, room and folder are missing on purpose: these are the columns that a new file
    // and a replacement share, and a replacement keeps the other four as they are.
    return {{animation, "animation"},
            {created, "created"},
            {sql_variant(add.hash, true), "hash"},
            {add.height, "height"},
            {owner_id, "owner_id"},
            {add.size, "size"},
            {add.width, "width"},
            {image_value(sql_variant(add.image_hash, true)), "image_hash"},
            {image_value(add.image_height), "image_height"},
            {image_value(add.image_size), "image_size"},
            {image_value(add.image_width), "image_width"},
            {social, "social_id"}};
}

// The table is a parameter because files and folders ask the same question. An empty result means
// that the room has no such row, which keeps it apart from any owner id that a row might hold.
std::optional<std::uint64_t> owner_id_of(sql_connection* connection, sql_name table, std::uint64_t id,
                                         std::uint64_t room_id)
{
    const auto row = sql_select_row_where_all(connection, table, "owner_id", {{id, "id"}, {room_id, "room_id"}});
    if (!row)
        return std::nullopt;
    return row->get_uint64("owner_id");
}

} // namespace

// Looks in one folder of one room, whoever owns the file. The owner is returned with the id, so
// that the caller can tell its own file from another user's before it replaces anything.
std::optional<room_file_named> room_file_find_by_name(sql_connection* connection, const room_add_file_request& add)
{
    // The name is wrapped with the request's has_social_id(), exactly as room_file_insert wraps
    // it, so a stored name and a sought one are formed alike.
    const auto row = sql_select_row_where_all(
        connection, "room_file", "id,hash,owner_id",
        {folder_term(add.folder_id), {add.room_id, "room_id"}, {sql_variant(add.name, add.has_social_id()), "name"}});
    if (!row)
        return std::nullopt;
    return room_file_named{row->get_uint64("id"), row->get_string("hash"), row->get_uint64("owner_id")};
}

// Finds the row that an earlier sending of the same request left: room_file_insert stores the
// request's timestamp as the nonce, so the same timestamp, owner, room, folder and name lead back
// to it. With another name there is no match here, although the key may still be taken.
std::optional<room_file_named> room_file_find_by_nonce(sql_connection* connection, const room_add_file_request& add,
                                                       std::uint64_t owner_id)
{
    const auto row = sql_select_row_where_all(connection, "room_file", "id,hash",
                                              {{add.timestamp, "nonce"},
                                               {owner_id, "owner_id"},
                                               {add.room_id, "room_id"},
                                               folder_term(add.folder_id),
                                               {sql_variant(add.name, add.has_social_id()), "name"}});
    if (!row)
        return std::nullopt;
    // The owner is part of the condition, so it is returned from the argument and not selected.
    return room_file_named{row->get_uint64("id"), row->get_string("hash"), owner_id};
}

// Tells before a write whether the unique key would refuse it. A replaced id of 0 means that the
// upload becomes a new row.
bool room_file_key_taken(sql_connection* connection, const room_add_file_request& add, std::uint64_t owner_id,
                         std::uint64_t replaced)
{
    // NULLs are distinct in a unique key: at the top level it never refuses a row.
    if (add.folder_id == 0)
        return false;
    if (replaced == 0)
        return query_has_row(connection, new_file_key_taken_sql, add.folder_id, add.room_id, owner_id, add.timestamp);
    // The replaced id is bound twice, to leave that row out and to read its nonce. If owner 3
    // replaces file 7, whose nonce is 500, the query looks in the folder for a file other than 7
    // with owner 3 and nonce 500, since file 7 is about to take that very key.
    return query_has_row(connection, replacing_key_taken_sql, add.folder_id, add.room_id, owner_id, replaced, replaced);
}

// Asks the same about a move. Owner and nonce come from the moved row itself, so the caller passes
// only the file and its target. Call it before room_file_update with a new folder.
bool room_file_move_key_taken(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                              std::uint64_t folder_id)
{
    // A row at the top level has a NULL in its key and can collide with nothing.
    if (folder_id == 0)
        return false;
    return query_has_row(connection, moved_file_key_taken_sql, folder_id, room_id, id, id, id);
}

// The caller makes the checks by name, nonce and key beforehand; none of them is repeated here.
std::uint64_t room_file_insert(sql_connection* connection, const room_add_file_request& add, std::uint64_t owner_id,
                               std::uint64_t created, bool animation)
{
    auto columns = upload_columns(add, owner_id, created, animation);
    // NULL values are written into an INSERT's text as well; leave the absent ones out.
    std::erase_if(columns, [](const sql_column_value& column) { return column.value.is_null(); });
    // These columns are set only when the row is created. The nonce is the request's timestamp,
    // which room_file_find_by_nonce looks for later.
    columns.push_back({sql_variant(add.name, add.has_social_id()), "name"});
    columns.push_back({add.timestamp, "nonce"});
    columns.push_back({add.room_id, "room_id"});
    // At the top level the column is left out, in keeping with the NULL values removed above.
    if (add.folder_id != 0)
        columns.push_back({add.folder_id, "folder_id"});
    return sql_insert(connection, "room_file", columns);
}

// Puts new content into an existing row, so the file keeps its id, name, folder and nonce, while
// its owner becomes the uploader.
std::uint32_t room_file_replace(sql_connection* connection, const room_add_file_request& add, std::uint64_t id,
                                std::uint64_t owner_id, std::uint64_t now, bool animation)
{
    // The NULL values stay in this time, unlike in the insert: they clear the old preview when the
    // new upload has none, and the old social id likewise. Dropping them would leave the preview
    // of the former content on the new one. The creation time is also set to now.
    auto columns = upload_columns(add, owner_id, now, animation);
    columns.push_back({now, "modified"});
    return static_cast<std::uint32_t>(
        sql_update_where_all(connection, "room_file", columns, {{id, "id"}, {add.room_id, "room_id"}}));
}

// Changes only what the request carries. The flag for the name comes as an argument here, where
// the inserts take it from the request itself.
std::uint32_t room_file_update(sql_connection* connection, const room_edit_file_request& edit, bool social,
                               std::uint64_t modified)
{
    // The time of change is always written, so the list of assignments is never empty, even for a
    // request with neither a folder nor a name.
    sql_column_values assignments = {{modified, "modified"}};
    // The presence of the field is tested, not its value: folder 0 is a real target and moves the
    // file to the top level.
    if (edit.has_folder_id())
        assignments.push_back(folder_term(edit.folder_id));
    if (edit.has_name())
        assignments.push_back({sql_variant(edit.name, social), "name"});
    return static_cast<std::uint32_t>(sql_update_where_all(connection, "room_file", assignments,
                                                           {{edit.file_id, "id"}, {edit.room_id, "room_id"}}));
}

std::optional<std::uint64_t> room_file_get_owner_id(sql_connection* connection, std::uint64_t id,
                                                    std::uint64_t room_id)
{
    return owner_id_of(connection, "room_file", id, room_id);
}

// Takes away the row and returns how many were removed. room_file_digests finds nothing
// afterwards, so a caller that needs the file's digests reads them first.
std::uint32_t room_file_remove(sql_connection* connection, std::uint64_t id, std::uint64_t room_id)
{
    return static_cast<std::uint32_t>(
        sql_remove_where_all(connection, "room_file", {{id, "id"}, {room_id, "room_id"}}));
}

// A folder of another room counts as absent, which lets a caller check a parent id together with
// its room.
bool room_folder_exists(sql_connection* connection, std::uint64_t id, std::uint64_t room_id)
{
    return sql_exists_where_all(connection, "room_folder", {{id, "id"}, {room_id, "room_id"}});
}

// Walks from folder_id up to the top, counting the start itself. With folder 3 in 2 and 2 in 1, a
// walk from 3 for folder 1 gives length 3 and holds true; with limit 2 it sees only 3 and 2, so
// length is 2 and holds false. A length equal to the limit can therefore mean that the walk was
// cut short. Walking up from a new parent and seeking the moved folder shows whether the move
// would close a cycle.
room_folder_chain room_folder_walk_up(sql_connection* connection, std::uint64_t folder_id, std::uint64_t sought,
                                      std::uint64_t limit)
{
    room_folder_chain chain;
    // The first row of the recursion is not tested against the limit, so a limit of 0 would still
    // give one row; it has to be handled here.
    if (folder_id == 0 || limit == 0)
        return chain;
    const auto statement = sql_prepare_statement(connection, folder_chain_sql);
    bind_values(statement.get(), folder_id, limit);
    statement->run();
    while (statement->next()) {
        ++chain.length;
        // The loop goes on after a match, so that length covers the whole walk and not just the
        // part below the sought folder.
        chain.holds = chain.holds || statement->get_uint64(0) == sought;
    }
    return chain;
}

std::string room_folder_get_image_hash(sql_connection* connection, std::uint64_t id, std::uint64_t room_id)
{
    return select_string(connection, "room_folder", "image_hash", {{id, "id"}, {room_id, "room_id"}});
}

// Matches on parent, room and name, whoever owns the folder. The request's parent_id is what the
// table calls folder_id.
std::uint64_t room_folder_find_by_name(sql_connection* connection, const room_add_folder_request& add)
{
    return select_uint64(
        connection, "room_folder", "id",
        {folder_term(add.parent_id), {add.room_id, "room_id"}, {sql_variant(add.name, add.has_social_id()), "name"}});
}

// As with files, the request's timestamp is the nonce, so a request sent twice leads to the folder
// that its first sending made.
std::uint64_t room_folder_find_by_nonce(sql_connection* connection, const room_add_folder_request& add,
                                        std::uint64_t owner_id)
{
    return select_uint64(connection, "room_folder", "id",
                         {{add.timestamp, "nonce"},
                          {owner_id, "owner_id"},
                          {add.room_id, "room_id"},
                          folder_term(add.parent_id),
                          {sql_variant(add.name, add.has_social_id()), "name"}});
}

// There is no case for a replaced row here, because folders are only added or edited, never
// replaced by an upload.
bool room_folder_key_taken(sql_connection* connection, const room_add_folder_request& add, std::uint64_t owner_id)
{
    if (add.parent_id == 0)
        return false;
    return query_has_row(connection, new_folder_key_taken_sql, add.parent_id, add.room_id, owner_id, add.timestamp);
}

// To be asked before room_folder_update gives the folder a new parent; the update itself does not
// ask.
bool room_folder_move_key_taken(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                                std::uint64_t parent_id)
{
    if (parent_id == 0)
        return false;
    return query_has_row(connection, moved_folder_key_taken_sql, parent_id, room_id, id, id, id);
}

std::uint64_t room_folder_insert(sql_connection* connection, const room_add_folder_request& add,
                                 std::uint64_t owner_id, std::uint64_t created)
{
    // The columns that every folder has. The optional ones are added below only when present, so
    // no NULL has to be removed as in room_file_insert.
    sql_column_values columns = {{created, "created"},
                                 {sql_variant(add.name, add.has_social_id()), "name"},
                                 {add.timestamp, "nonce"},
                                 {owner_id, "owner_id"},
                                 {add.room_id, "room_id"}};
    if (add.parent_id != 0)
        columns.push_back({add.parent_id, "folder_id"});
    if (add.has_social_id())
        columns.push_back({add.social_id, "social_id"});
    // As with a file's preview, the picture's bytes decide, and its four columns are written
    // together or not at all.
    if (!add.image.empty()) {
        columns.push_back({sql_variant(add.image_hash, true), "image_hash"});
        columns.push_back({add.image_height, "image_height"});
        columns.push_back({add.image_size, "image_size"});
        columns.push_back({add.image_width, "image_width"});
    }
    return sql_insert(connection, "room_folder", columns);
}

// Neither the new parent's ancestors nor the unique key is looked at here. Before a move the
// caller uses room_folder_walk_up and room_folder_move_key_taken, on the same connection.
std::uint32_t room_folder_update(sql_connection* connection, const room_edit_folder_request& edit, bool social,
                                 std::uint64_t modified)
{
    sql_column_values assignments = {{modified, "modified"}};
    // Three cases: a request without the image field leaves the picture alone, one with bytes sets
    // it, and one with the field but no bytes sets all four columns to NULL and so removes it.
    if (edit.has_image()) {
        const bool image = !edit.image.empty();
        const auto value = [image](sql_variant given) { return image ? given : sql_variant(nullptr); };
        assignments.push_back({value(sql_variant(edit.image_hash, true)), "image_hash"});
        assignments.push_back({value(edit.image_height), "image_height"});
        assignments.push_back({value(edit.image_size), "image_size"});
        assignments.push_back({value(edit.image_width), "image_width"});
    }
    // Parent 0 is a real target, the top level, so the presence of the field decides and not its
    // value.
    if (edit.has_parent_id())
        assignments.push_back(folder_term(edit.parent_id));
    if (edit.has_name())
        assignments.push_back({sql_variant(edit.name, social), "name"});
    return static_cast<std::uint32_t>(sql_update_where_all(connection, "room_folder", assignments,
                                                           {{edit.folder_id, "id"}, {edit.room_id, "room_id"}}));
}

std::optional<std::uint64_t> room_folder_get_owner_id(sql_connection* connection, std::uint64_t id,
                                                      std::uint64_t room_id)
{
    return owner_id_of(connection, "room_folder", id, room_id);
}

// Removes a folder with everything under it. Digests of the tree have to be read before this call,
// as the rows that name them go with it. If the room has no such folder, the tree is empty,
// nothing is lifted and the delete matches no row.
std::uint32_t room_folder_remove(sql_connection* connection, std::uint64_t id, std::uint64_t room_id)
{
    // The lift and the delete belong together: a lift left standing alone would keep folders under
    // a wrong parent and without their nonces. The savepoint is released only once both have run.
    sql_savepoint savepoint(connection, "room_folder_remove");
    // Both texts take the same five values, though the last three stand in different places. With
    // folder 1 holding 2, 2 holding 3 and 3 holding 4, only 3 is moved, to be a child of 1: 2 is
    // one already, and 4 holds no folder. Deleting 1 then takes 2 and 3 in one step and 4 in the
    // next.
    execute_change(connection, connection->is_maria() ? maria_folder_tree_flatten_sql : folder_tree_flatten_sql, id,
                   room_id, id, id, id);
    const auto removed = static_cast<std::uint32_t>(
        sql_remove_where_all(connection, "room_folder", {{id, "id"}, {room_id, "room_id"}}));
    savepoint.release();
    return removed;
}

// To be called before the room is deleted, in the same transaction, since it really changes the
// tree. With 1 holding 2, 2 holding 3 and 3 holding 4, folder 3 goes to the top and takes 4 along,
// while 2 stays under 1, which is at the top.
void room_folders_unnest(sql_connection* connection, std::uint64_t room_id)
{
    execute_change(connection, room_folders_unnest_sql, room_id);
}

// Does the same for all rooms of a channel in one statement, before the channel's delete takes the
// rooms with it.
void channel_room_folders_unnest(sql_connection* connection, std::uint64_t channel_id)
{
    execute_change(connection, channel_room_folders_unnest_sql, channel_id);
}

bool room_file_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id)
{
    return query_has_row(connection, file_is_owner_sql, id, owner_id);
}

// Rests on the inserts, which leave social_id NULL for a request without one. A stored 0 would
// count as social here, since only NULL is tested.
bool room_file_is_social(sql_connection* connection, std::uint64_t id)
{
    return query_bool(connection, file_is_social_sql, id);
}

// Gives null when the id is not in this room, even if another room has it.
std::shared_ptr<file_data> room_file_get(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                                         std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, sql<file_head, file_tail>());
    bind_values(statement.get(), id, room_id);
    return has_row(statement.get()) ? room_file_from_row(statement.get(), user_id) : nullptr;
}

std::string room_file_hash(sql_connection* connection, std::uint64_t id, std::uint64_t room_id)
{
    return select_string(connection, "room_file", "hash", {{id, "id"}, {room_id, "room_id"}});
}

// Lists one level only; the files of sub-folders are not included. max_bytes limits the listing,
// as neither of its statements has a LIMIT.
std::vector<std::shared_ptr<file_data>> room_file_get_files(sql_connection* connection, std::uint64_t folder_id,
                                                            std::uint64_t room_id, std::uint64_t user_id,
                                                            std::uint64_t max_bytes)
{
    // The two texts differ in their placeholders as well: the top level takes only the room, a
    // folder takes the folder first and then the room.
    if (folder_id == 0) {
        const auto statement = sql_prepare_statement(connection, sql<file_head, top_files_tail>());
        bind_values(statement.get(), room_id);
        return read_files(statement.get(), user_id, max_bytes);
    }
    const auto statement = sql_prepare_statement(connection, sql<file_head, files_tail>());
    bind_values(statement.get(), folder_id, room_id);
    return read_files(statement.get(), user_id, max_bytes);
}

// The offset counts files, not pages: the third page starts at twice room_file_page_size. Files
// are paged by offset, folders by a cursor.
std::vector<std::shared_ptr<file_data>> room_file_get_files_page(sql_connection* connection, std::uint64_t offset,
                                                                 std::uint64_t folder_id, std::uint64_t room_id,
                                                                 std::uint64_t user_id)
{
    if (folder_id == 0) {
        const auto statement = sql_prepare_statement(connection, sql<file_head, top_files_page_tail>());
        // The values follow the placeholders: the room, then LIMIT, then OFFSET. Swapping the last
        // two would still run, but with the wrong rows.
        bind_values(statement.get(), room_id, room_file_page_size, offset);
        return read_files(statement.get(), user_id);
    }
    const auto statement = sql_prepare_statement(connection, sql<file_head, files_page_tail>());
    bind_values(statement.get(), folder_id, room_id, room_file_page_size, offset);
    return read_files(statement.get(), user_id);
}

std::vector<std::shared_ptr<file_data>> room_file_search(sql_connection* connection, std::string_view text,
                                                         std::uint64_t room_id, std::uint64_t user_id)
{
    // A text that does not fit gives an empty result before any statement is prepared, so the
    // caller cannot tell it from a search without matches.
    if (!like_pattern_fits(text))
        return {};
    // Kept in a local declared before the statement, because only a view of it is bound; the text
    // has to live until the rows are read.
    const auto pattern = like_pattern(text);
    const auto statement = sql_prepare_statement(connection, sql<file_head, search_tail>());
    bind_values(statement.get(), room_id, std::string_view{pattern}, room_file_search_limit);
    return read_files(statement.get(), user_id);
}

// Gives at most two digests, in no promised order. A file that is not in the room gives none.
std::vector<std::string> room_file_digests(sql_connection* connection, std::uint64_t id, std::uint64_t room_id)
{
    const auto statement = sql_prepare_statement(connection, file_digests_sql);
    // The pair is bound twice, once for each half of the UNION.
    bind_values(statement.get(), id, room_id, id, room_id);
    return read_digests(statement.get());
}

// Covers the folder's own picture, those of all folders below it, and the contents and previews of
// their files. Call it before room_folder_remove.
std::vector<std::string> room_folder_tree_digests(sql_connection* connection, std::uint64_t id,
                                                  std::uint64_t room_id)
{
    const auto statement = sql_prepare_statement(connection, folder_tree_digests_sql);
    // Two values are enough although the union has three SELECTs: they share the one tree, which
    // is named only at its start. The room is tested for the first folder alone, and the rest
    // follow by parent.
    bind_values(statement.get(), id, room_id);
    return read_digests(statement.get());
}

// To be read while the room still exists; once its rows are deleted, nothing here can name the
// content any more.
std::vector<std::string> room_digests(sql_connection* connection, std::uint64_t room_id)
{
    const auto statement = sql_prepare_statement(connection, room_digests_sql);
    bind_repeated(statement.get(), rooms_digests_branches, room_id);
    return read_digests(statement.get());
}

std::vector<std::string> channel_rooms_digests(sql_connection* connection, std::uint64_t channel_id)
{
    const auto statement = sql_prepare_statement(connection, channel_rooms_digests_sql);
    // The id bound is the channel's: each of the six subqueries turns it into that channel's
    // rooms.
    bind_repeated(statement.get(), rooms_digests_branches, channel_id);
    return read_digests(statement.get());
}

bool room_folder_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id)
{
    return query_has_row(connection, folder_is_owner_sql, id, owner_id);
}

// Like room_file_is_social, this relies on room_folder_insert leaving the column out when the
// request has no social id.
bool room_folder_is_social(sql_connection* connection, std::uint64_t id)
{
    return query_bool(connection, folder_is_social_sql, id);
}

// As with a file, the room is part of the condition, so a folder of another room gives null.
std::shared_ptr<folder_data> room_folder_get(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                                             std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, sql<folder_head, folder_tail>());
    bind_values(statement.get(), id, room_id);
    return has_row(statement.get()) ? room_folder_from_row(statement.get(), user_id) : nullptr;
}

// Gives the direct children only, in order of name. The tree below is read one level at a time, by
// calling again with a child's id.
std::vector<std::shared_ptr<folder_data>> room_folder_get_folders(sql_connection* connection,
                                                                  std::uint64_t folder_id, std::uint64_t room_id,
                                                                  std::uint64_t user_id, std::uint64_t max_bytes)
{
    if (folder_id == 0) {
        const auto statement = sql_prepare_statement(connection, sql<folder_head, top_folders_tail>());
        bind_values(statement.get(), room_id);
        return read_folders(statement.get(), user_id, max_bytes);
    }
    const auto statement = sql_prepare_statement(connection, sql<folder_head, folders_tail>());
    bind_values(statement.get(), folder_id, room_id);
    return read_folders(statement.get(), user_id, max_bytes);
}

// Continues after the folder after_id in the order of name and id. With folders 5 and 9 both named
// "a" and 2 named "b", after_id 5 gives 9 and then 2. The caller passes the id of the last folder
// it received; an id that names no folder of this level begins at the first one.
std::vector<std::shared_ptr<folder_data>> room_folder_get_folders_page(sql_connection* connection,
                                                                       std::uint64_t after_id,
                                                                       std::uint64_t folder_id,
                                                                       std::uint64_t room_id, std::uint64_t user_id)
{
    if (folder_id == 0) {
        const auto statement = sql_prepare_statement(connection, sql<folder_head, top_folders_page_tail>());
        // The cursor's values come first because its two lookups stand first in the text: after_id
        // and room twice, then the room and the page size, six values in all.
        bind_repeated(statement.get(), 2, after_id, room_id);
        bind_values(statement.get(), room_id, room_file_page_size);
        return read_folders(statement.get(), user_id);
    }
    const auto statement = sql_prepare_statement(connection, sql<folder_head, folders_page_tail>());
    // Nine values: after_id, room and folder for each of the two lookups, then folder, room and
    // page size. Note that the cursor takes the room before the folder, while the listing's own
    // condition takes the folder first.
    bind_repeated(statement.get(), 2, after_id, room_id, folder_id);
    bind_values(statement.get(), folder_id, room_id, room_file_page_size);
    return read_folders(statement.get(), user_id);
}

std::vector<std::shared_ptr<folder_data>> room_folder_search(sql_connection* connection, std::string_view text,
                                                             std::uint64_t room_id, std::uint64_t user_id)
{
    if (!like_pattern_fits(text))
        return {};
    // As in the file search, the pattern outlives the statement that holds a view of it.
    const auto pattern = like_pattern(text);
    const auto statement = sql_prepare_statement(connection, sql<folder_head, search_tail>());
    bind_values(statement.get(), room_id, std::string_view{pattern}, room_file_search_limit);
    return read_folders(statement.get(), user_id);
}

// Pooled forms.

bool room_file_is_owner(std::uint64_t id, std::uint64_t owner_id)
{
    // Passing the connection as first argument picks the overload that takes one, so this does not
    // call itself. Only reads have such forms; changes are left to the caller's connection, where
    // they can share a transaction with the checks before them.
    return sql_pooled([&](sql_connection* c) { return room_file_is_owner(c, id, owner_id); });
}

bool room_file_is_social(std::uint64_t id)
{
    return sql_pooled([&](sql_connection* c) { return room_file_is_social(c, id); });
}

std::shared_ptr<file_data> room_file_get(std::uint64_t id, std::uint64_t room_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_file_get(c, id, room_id, user_id); });
}

std::vector<std::shared_ptr<file_data>> room_file_get_files(std::uint64_t folder_id, std::uint64_t room_id,
                                                            std::uint64_t user_id)
{
    // No byte limit is passed, so the default of the declaration applies. A caller that wants its
    // own limit uses the form with a connection.
    return sql_pooled([&](sql_connection* c) { return room_file_get_files(c, folder_id, room_id, user_id); });
}

std::vector<std::shared_ptr<file_data>> room_file_get_files_page(std::uint64_t offset, std::uint64_t folder_id,
                                                                 std::uint64_t room_id, std::uint64_t user_id)
{
    return sql_pooled(
        [&](sql_connection* c) { return room_file_get_files_page(c, offset, folder_id, room_id, user_id); });
}

std::vector<std::shared_ptr<file_data>> room_file_search(std::string_view text, std::uint64_t room_id,
                                                         std::uint64_t user_id)
{
    // The text is captured as a view by reference, so its characters have to stay valid until this
    // call returns.
    return sql_pooled([&](sql_connection* c) { return room_file_search(c, text, room_id, user_id); });
}

bool room_folder_is_owner(std::uint64_t id, std::uint64_t owner_id)
{
    return sql_pooled([&](sql_connection* c) { return room_folder_is_owner(c, id, owner_id); });
}

bool room_folder_is_social(std::uint64_t id)
{
    return sql_pooled([&](sql_connection* c) { return room_folder_is_social(c, id); });
}

std::shared_ptr<folder_data> room_folder_get(std::uint64_t id, std::uint64_t room_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_folder_get(c, id, room_id, user_id); });
}

std::vector<std::shared_ptr<folder_data>> room_folder_get_folders(std::uint64_t folder_id, std::uint64_t room_id,
                                                                  std::uint64_t user_id)
{
    // Uses the declaration's default byte limit, as the pooled listing of files does.
    return sql_pooled([&](sql_connection* c) { return room_folder_get_folders(c, folder_id, room_id, user_id); });
}

std::vector<std::shared_ptr<folder_data>> room_folder_get_folders_page(std::uint64_t after_id,
                                                                       std::uint64_t folder_id,
                                                                       std::uint64_t room_id, std::uint64_t user_id)
{
    // Each page may run on a different connection. That does no harm to the paging, as its whole
    // state is the after_id that the caller brings along.
    return sql_pooled(
        [&](sql_connection* c) { return room_folder_get_folders_page(c, after_id, folder_id, room_id, user_id); });
}

std::vector<std::shared_ptr<folder_data>> room_folder_search(std::string_view text, std::uint64_t room_id,
                                                             std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_folder_search(c, text, room_id, user_id); });
}

} // namespace tav
