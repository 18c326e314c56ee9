/*
 * Builds user records from SQL rows and writes single rows of the user table. A read picks one of
 * the SQL constants, with or without the join on the viewer's state, binds values in the order of
 * the placeholders and hands the statement to read_one or read_list, which turn rows into records
 * by column position. Pooled forms run the same work inside sql_pooled, on the connection it
 * supplies. Inserts and updates name their columns in lists for the sql_ helpers instead. Nothing
 * is kept between calls, so besides the arguments only the database and the clock decide a result.
 */
#include "db/table/user_table.h"

#include "core/clock.h"
#include "crypto/base58.h"
#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_row.h"
#include "db/sql_statement.h"
#include "db/sql_write.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "message/atomic_bits.h"
#include "message/user/user_data.h"
#include "message/user/user_edit_request.h"

#include <string>

namespace tav {
namespace {

// The column order is a contract with user_list_from_row, which reads by index: every select list
// read through it keeps 17 columns in the same places, from 0 for id to 16 for the unread count.
// The literal 0s hold places 14 to 16 where a query has no such value, so one reader serves all
// the queries. A column added or moved here must be moved in the lists below and in the reader
// too.
#define TAV_USER_PLAIN_HEAD                                                                                         \
    "SELECT id, active, avatar, created, dilithium_public_key, ed25519_public_key, hash, image_hash, image_height, " \
    "image_size, image_width, kyber_public_key, modified, name, 0, 0, 0 FROM user"
// The owner_id test belongs in the ON clause: a user toward whom the viewer has no state row still
// comes back, with a NULL muted. In a WHERE clause it would drop those users. It also makes the
// viewer's placeholder the first of the statement, which is what prepare relies on.
#define TAV_USER_VIEWER_HEAD                                                                                          \
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, u.hash, u.image_hash, " \
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name, 0, uus.muted, 0 FROM user " \
    "AS u LEFT JOIN user_user_state AS uus ON uus.user_id = u.id AND uus.owner_id = ?"

constexpr std::string_view get_sql = TAV_USER_PLAIN_HEAD " WHERE id = ?";
constexpr std::string_view get_viewer_sql = TAV_USER_VIEWER_HEAD " WHERE id = ?";
constexpr std::string_view get_by_hash_sql = TAV_USER_PLAIN_HEAD " WHERE hash = ?";
constexpr std::string_view get_by_keys_sql =
    TAV_USER_PLAIN_HEAD " WHERE dilithium_public_key = ? AND ed25519_public_key = ? AND kyber_public_key = ?";
constexpr std::string_view get_by_hash_viewer_sql = TAV_USER_VIEWER_HEAD " WHERE hash = ?";
// The id breaks ties between equal names. Without it rows of the same name could change places
// between two page queries, and a user could show up on two pages or on none.
constexpr std::string_view page_sql = TAV_USER_PLAIN_HEAD " WHERE active = 1 ORDER BY name, id LIMIT ? OFFSET ?";
constexpr std::string_view page_viewer_sql =
    TAV_USER_VIEWER_HEAD " WHERE u.active = 1 ORDER BY u.name, u.id LIMIT ? OFFSET ?";
constexpr std::string_view all_sql = TAV_USER_PLAIN_HEAD " ORDER BY name";
constexpr std::string_view all_viewer_sql = TAV_USER_VIEWER_HEAD " ORDER BY name";
// There is no ORDER BY, so the rows come in no promised order, and when more match than the limit
// allows the database chooses which are returned.
constexpr std::string_view recent_sql = TAV_USER_PLAIN_HEAD " WHERE modified > ? LIMIT ?";
constexpr std::string_view recent_viewer_sql = TAV_USER_VIEWER_HEAD " WHERE u.modified > ? LIMIT ?";
// One text is matched against two columns, hence two placeholders for the same pattern. The hash
// column holds raw bytes, so the search uses hash_base58, the text that user_insert stores beside
// it.
constexpr std::string_view search_sql =
    TAV_USER_PLAIN_HEAD " WHERE active = 1 AND (name LIKE ? OR hash_base58 LIKE ?) ORDER BY name, id LIMIT ?";
constexpr std::string_view search_viewer_sql = TAV_USER_VIEWER_HEAD
    " WHERE u.active = 1 AND (u.name LIKE ? OR u.hash_base58 LIKE ?) ORDER BY u.name, u.id LIMIT ?";

#undef TAV_USER_PLAIN_HEAD
#undef TAV_USER_VIEWER_HEAD

// The hash is taken from the list's row and not from the joined user, since a listed hash without
// a user has NULL in every u column. The first sort key is 0 for a row with a name and 1 for one
// without, so the nameless rows follow after the last name.
constexpr std::string_view blacklist_sql =
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, ub.hash, u.image_hash, "
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name, 0, 0, 0 FROM user_blacklist "
    "AS ub LEFT JOIN user AS u ON u.hash = ub.hash ORDER BY u.name IS NULL, u.name LIMIT ?";
// The viewer's placeholder stands in the second join and the limit's at the end, so the binding
// order is viewer, then limit. For a hash without a user u.id is NULL, the join on the viewer's
// state matches nothing, and the listed row is still kept.
constexpr std::string_view blacklist_viewer_sql =
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, ub.hash, u.image_hash, "
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name, 0, uus.muted, 0 FROM "
    "user_blacklist AS ub LEFT JOIN user AS u ON u.hash = ub.hash LEFT JOIN user_user_state AS uus ON uus.user_id = "
    "u.id AND uus.owner_id = ? ORDER BY u.name IS NULL, u.name LIMIT ?";
// The same shape as blacklist_sql, with the listed hash taken from uw. No IS NULL key comes first
// here, so the place of the nameless rows follows from how the database sorts NULL.
constexpr std::string_view whitelist_sql =
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, uw.hash, u.image_hash, "
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name, 0, 0, 0 FROM user_whitelist "
    "AS uw LEFT JOIN user AS u ON u.hash = uw.hash ORDER BY u.name LIMIT ?";
constexpr std::string_view whitelist_viewer_sql =
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, uw.hash, u.image_hash, "
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name, 0, uus.muted, 0 FROM "
    "user_whitelist AS uw LEFT JOIN user AS u ON u.hash = uw.hash LEFT JOIN user_user_state AS uus ON uus.user_id = "
    "u.id AND uus.owner_id = ? ORDER BY u.name LIMIT ?";
// Grouping by partner folds all texts of a conversation into one row, and the oldest and newest
// text times take the places of the user's own created and modified. The unread count compares
// ids, not times: with a read marker of 40 and texts 38, 41 and 45 it is 2, and without a state
// row IFNULL makes the marker 0, so all 3 count. The owner is asked for three times: in the
// subquery, in the state join and in the WHERE clause. The INNER JOIN leaves out users without a
// text in the owner's conversations.
constexpr std::string_view chats_sql =
    "SELECT u.id, u.active, u.avatar, MIN(ut.created) AS created, u.dilithium_public_key, u.ed25519_public_key, "
    "u.hash, u.image_hash, u.image_height, u.image_size, u.image_width, u.kyber_public_key, MAX(ut.created) AS "
    "updated, u.name, uus.last_read_id, uus.muted, (SELECT COUNT(1) FROM user_text WHERE user_id = u.id AND "
    "user_text.owner_id = ? AND id > IFNULL(uus.last_read_id, 0)) AS unread FROM user AS u INNER JOIN user_text AS "
    "ut ON ut.user_id = u.id LEFT JOIN user_user_state AS uus ON uus.user_id = u.id AND uus.owner_id = ? WHERE "
    "ut.owner_id = ? GROUP BY u.id ORDER BY updated DESC LIMIT ?";

// 24 * 60 * 60 * 1000 milliseconds, the same unit as now_ms and the modified column it is compared
// with.
constexpr std::uint64_t day_ms = 86'400'000;

// Columns 14 to 16: the read marker, the muted state and the unread count (or literal 0s).
std::shared_ptr<user_data> user_list_from_row(sql_query* query, std::uint64_t viewer_id)
{
    // The shared reader makes the record first; the three list columns are then set on top of it.
    // A viewer_id of 0 stands for a read without a viewer.
    auto user = user_from_row(query, viewer_id);
    user->last_read_id = query->get_uint64(14);
    set_bits(user->bits, user_data::bit_muted, query->get_bool(15));
    user->unread = static_cast<std::uint32_t>(query->get_uint64(16));
    return user;
}

std::shared_ptr<user_data> read_one(sql_query* query, std::uint64_t viewer_id)
{
    query->run();
    // Only the first row is read. The caller keeps the statement alive through the call, as the
    // query pointer does not own it.
    return query->next() ? user_list_from_row(query, viewer_id) : nullptr;
}

user_list read_list(sql_query* query, std::uint64_t viewer_id)
{
    query->run();
    return read_rows(query, [viewer_id](sql_query* row) { return user_list_from_row(row, viewer_id); });
}

// A prepared statement with the viewer bound first, when there is one.
std::shared_ptr<sql_statement> prepare(sql_connection* connection, std::string_view sql, const std::uint64_t* viewer)
{
    // The viewer comes as a pointer so that null can mean "no viewer" without giving up an id
    // value. Values go to the placeholders in order, so the SQL passed with a viewer must have the
    // owner_id placeholder first, and the SQL passed without one must not have it at all;
    // otherwise every later value lands one place off.
    auto statement = sql_prepare_statement(connection, sql);
    if (viewer)
        statement->bind(*viewer);
    return statement;
}

std::uint64_t now_ms()
{
    return static_cast<std::uint64_t>(system_milliseconds());
}

// The helpers from here on serve both public variants. Each makes the same choice twice, for the
// SQL and for the viewer id, and both must follow the one pointer, because the viewer form has one
// placeholder more.
std::shared_ptr<user_data> get(sql_connection* connection, std::uint64_t id, const std::uint64_t* viewer)
{
    const auto statement = prepare(connection, viewer ? get_viewer_sql : get_sql, viewer);
    statement->bind(id);
    return read_one(statement.get(), viewer ? *viewer : 0);
}

std::shared_ptr<user_data> get_by_hash(sql_connection* connection, std::string_view hash, const std::uint64_t* viewer)
{
    const auto statement = prepare(connection, viewer ? get_by_hash_viewer_sql : get_by_hash_sql, viewer);
    // Bound as a blob, because the column holds the raw hash bytes and not text.
    statement->bind_blob(hash);
    return read_one(statement.get(), viewer ? *viewer : 0);
}

user_list page(sql_connection* connection, std::uint64_t offset, const std::uint64_t* viewer)
{
    const auto statement = prepare(connection, viewer ? page_viewer_sql : page_sql, viewer);
    // LIMIT stands before OFFSET in the SQL, so the page size is bound first. With a page size of
    // 16 an offset of 32 gives rows 33 to 48, the third page; an offset past the last row gives an
    // empty list.
    statement->bind(user_page_size);
    statement->bind(offset);
    return read_list(statement.get(), viewer ? *viewer : 0);
}

user_list recent(sql_connection* connection, const std::uint64_t* viewer)
{
    const auto statement = prepare(connection, viewer ? recent_viewer_sql : recent_sql, viewer);
    // The oldest time that is just left out, as the SQL compares with a strict "greater than". At
    // a clock of 100,000,000 the bound is 13,600,000. The subtraction is unsigned and so needs a
    // clock at least one day past its zero point.
    statement->bind(now_ms() - day_ms);
    statement->bind(user_recent_limit);
    return read_list(statement.get(), viewer ? *viewer : 0);
}

user_list search(sql_connection* connection, std::string_view text, const std::uint64_t* viewer)
{
    // Tested before any statement is prepared, so a text that is too long costs no query and gives
    // an empty list, the same answer as a search without a match.
    if (!like_pattern_fits(text))
        return {};
    const auto statement = prepare(connection, viewer ? search_viewer_sql : search_sql, viewer);
    // Held in a local variable because bind gets only a view: the characters have to stay in place
    // until read_list has run the statement. Both binds use the same pattern, one for the name and
    // one for the base-58 hash.
    const auto pattern = like_pattern(text);
    statement->bind(std::string_view{pattern});
    statement->bind(std::string_view{pattern});
    statement->bind(user_search_limit);
    return read_list(statement.get(), viewer ? *viewer : 0);
}

user_list without_parameters(sql_connection* connection, std::string_view sql)
{
    // With nothing to bind, a plain query object is enough; the SQL passed here must not have a
    // placeholder.
    const auto query = sql_prepare_query(connection, sql);
    return read_list(query.get(), 0);
}

user_list with_viewer(sql_connection* connection, std::string_view sql, std::uint64_t viewer_id)
{
    // For SQL whose only placeholder is the viewer's. The address of the parameter is good for the
    // whole call, and prepare reads the value at once.
    const auto statement = prepare(connection, sql, &viewer_id);
    return read_list(statement.get(), viewer_id);
}

// A view of an access list, its first `user_access_list_limit` rows.
user_list access_list(sql_connection* connection, std::string_view sql, const std::uint64_t* viewer)
{
    // The caller passes SQL and viewer as a matching pair: the viewer form with an id, the plain
    // form with null. The limit is bound last in both.
    const auto statement = prepare(connection, sql, viewer);
    statement->bind(user_access_list_limit);
    return read_list(statement.get(), viewer ? *viewer : 0);
}

} // namespace

std::shared_ptr<user_data> user_get(sql_connection* connection, std::uint64_t id)
{
    return get(connection, id, nullptr);
}

std::shared_ptr<user_data> user_get(std::uint64_t id)
{
    // The lambda's result is the function's result, so the captured references to the parameters
    // are used while this call still runs. The records returned are held by shared_ptr and do not
    // depend on the connection.
    return sql_pooled([&](sql_connection* connection) { return get(connection, id, nullptr); });
}

std::shared_ptr<user_data> user_get(sql_connection* connection, std::uint64_t id, std::uint64_t viewer_id)
{
    return get(connection, id, &viewer_id);
}

std::shared_ptr<user_data> user_get(std::uint64_t id, std::uint64_t viewer_id)
{
    return sql_pooled([&](sql_connection* connection) { return get(connection, id, &viewer_id); });
}

std::shared_ptr<user_data> user_get_by_hash(sql_connection* connection, std::string_view hash)
{
    return get_by_hash(connection, hash, nullptr);
}

std::shared_ptr<user_data> user_get_by_hash(std::string_view hash)
{
    return sql_pooled([&](sql_connection* connection) { return get_by_hash(connection, hash, nullptr); });
}

std::shared_ptr<user_data> user_get_by_hash(sql_connection* connection, std::string_view hash, std::uint64_t viewer_id)
{
    return get_by_hash(connection, hash, &viewer_id);
}

std::shared_ptr<user_data> user_get_by_hash(std::string_view hash, std::uint64_t viewer_id)
{
    return sql_pooled([&](sql_connection* connection) { return get_by_hash(connection, hash, &viewer_id); });
}

user_list user_get_page(sql_connection* connection, std::uint64_t offset)
{
    return page(connection, offset, nullptr);
}

user_list user_get_page(std::uint64_t offset)
{
    return sql_pooled([&](sql_connection* connection) { return page(connection, offset, nullptr); });
}

user_list user_get_page(sql_connection* connection, std::uint64_t offset, std::uint64_t viewer_id)
{
    return page(connection, offset, &viewer_id);
}

user_list user_get_page(std::uint64_t offset, std::uint64_t viewer_id)
{
    return sql_pooled([&](sql_connection* connection) { return page(connection, offset, &viewer_id); });
}

user_list user_get_all(sql_connection* connection)
{
    return without_parameters(connection, all_sql);
}

user_list user_get_all()
{
    // The call inside the lambda picks the overload with a connection by its pointer argument. The
    // first argument's type is all that separates such pairs, so a literal 0 as the first id would
    // be ambiguous.
    return sql_pooled([](sql_connection* connection) { return user_get_all(connection); });
}

user_list user_get_all(sql_connection* connection, std::uint64_t viewer_id)
{
    return with_viewer(connection, all_viewer_sql, viewer_id);
}

user_list user_get_all(std::uint64_t viewer_id)
{
    return sql_pooled([&](sql_connection* connection) { return user_get_all(connection, viewer_id); });
}

user_list user_get_recent(sql_connection* connection)
{
    return recent(connection, nullptr);
}

user_list user_get_recent()
{
    return sql_pooled([](sql_connection* connection) { return recent(connection, nullptr); });
}

user_list user_get_recent(sql_connection* connection, std::uint64_t viewer_id)
{
    return recent(connection, &viewer_id);
}

user_list user_get_recent(std::uint64_t viewer_id)
{
    return sql_pooled([&](sql_connection* connection) { return recent(connection, &viewer_id); });
}

user_list user_search(sql_connection* connection, std::string_view text)
{
    return search(connection, text, nullptr);
}

user_list user_search(std::string_view text)
{
    return sql_pooled([&](sql_connection* connection) { return search(connection, text, nullptr); });
}

user_list user_search(sql_connection* connection, std::string_view text, std::uint64_t viewer_id)
{
    return search(connection, text, &viewer_id);
}

user_list user_search(std::string_view text, std::uint64_t viewer_id)
{
    return sql_pooled([&](sql_connection* connection) { return search(connection, text, &viewer_id); });
}

user_list user_get_blacklist(sql_connection* connection)
{
    return access_list(connection, blacklist_sql, nullptr);
}

user_list user_get_blacklist()
{
    return sql_pooled([](sql_connection* connection) { return user_get_blacklist(connection); });
}

user_list user_get_blacklist(sql_connection* connection, std::uint64_t viewer_id)
{
    return access_list(connection, blacklist_viewer_sql, &viewer_id);
}

user_list user_get_blacklist(std::uint64_t viewer_id)
{
    return sql_pooled([&](sql_connection* connection) { return user_get_blacklist(connection, viewer_id); });
}

user_list user_get_whitelist(sql_connection* connection)
{
    return access_list(connection, whitelist_sql, nullptr);
}

user_list user_get_whitelist()
{
    return sql_pooled([](sql_connection* connection) { return user_get_whitelist(connection); });
}

user_list user_get_whitelist(sql_connection* connection, std::uint64_t viewer_id)
{
    return access_list(connection, whitelist_viewer_sql, &viewer_id);
}

user_list user_get_whitelist(std::uint64_t viewer_id)
{
    return sql_pooled([&](sql_connection* connection) { return user_get_whitelist(connection, viewer_id); });
}

user_list user_get_chats(sql_connection* connection, std::uint64_t owner_id)
{
    // The owner's id fills the three owner placeholders in a row and the limit the fourth, in the
    // order in which they stand in chats_sql.
    const auto statement = sql_prepare_statement(connection, chats_sql);
    statement->bind(owner_id);
    statement->bind(owner_id);
    statement->bind(owner_id);
    statement->bind(user_chats_limit);
    // Read with viewer 0, as in the forms without a viewer. The muted state is still the owner's,
    // because the SQL itself joins the owner's state rows.
    return read_list(statement.get(), 0);
}

user_list user_get_chats(std::uint64_t owner_id)
{
    return sql_pooled([&](sql_connection* connection) { return user_get_chats(connection, owner_id); });
}

// The connection parameter has no name and is never used, so its value has no influence on the
// answer.
bool user_is_owner(sql_connection*, std::uint64_t id, std::uint64_t owner_id)
{
    return user_is_owner(id, owner_id);
}

bool user_is_owner(std::uint64_t id, std::uint64_t owner_id)
{
    return id == owner_id;
}

std::uint32_t user_update_join(sql_connection* connection, std::uint64_t id, bool active, std::uint8_t avatar,
                               std::uint64_t modified, std::string_view name)
{
    return static_cast<std::uint32_t>(sql_update_where(
        connection, "user", {{active, "active"}, {avatar, "avatar"}, {modified, "modified"}, {name, "name"}},
        {id, "id"}));
}

// Writing the current time to modified also brings the user into user_get_recent for the next day.
std::uint32_t user_activate(sql_connection* connection, std::uint64_t id)
{
    return static_cast<std::uint32_t>(
        sql_update_where(connection, "user", {{true, "active"}, {now_ms(), "modified"}}, {id, "id"}));
}

std::uint32_t user_activate(std::uint64_t id)
{
    return sql_pooled([&](sql_connection* connection) { return user_activate(connection, id); });
}

// For a caller that has already fixed the time, so that the row carries the same value as whatever
// else the caller does with it. With two integers and no connection the pooled overload below is
// chosen, where the second one is the time.
std::uint32_t user_activate(sql_connection* connection, std::uint64_t id, std::uint64_t modified)
{
    return static_cast<std::uint32_t>(
        sql_update_where(connection, "user", {{true, "active"}, {modified, "modified"}}, {id, "id"}));
}

std::uint32_t user_activate(std::uint64_t id, std::uint64_t modified)
{
    return sql_pooled([&](sql_connection* connection) { return user_activate(connection, id, modified); });
}

std::shared_ptr<user_data> user_get_by_keys(sql_connection* connection, const user_keys& keys)
{
    // The plain form, as there is no viewer at this point. The three binds follow the order of the
    // conditions in get_by_keys_sql; swapped, each key would be compared with the wrong column and
    // no row would match.
    const auto statement = prepare(connection, get_by_keys_sql, nullptr);
    statement->bind_blob(keys.dilithium_public_key);
    statement->bind_blob(keys.ed25519_public_key);
    statement->bind_blob(keys.kyber_public_key);
    return read_one(statement.get(), 0);
}

std::shared_ptr<user_data> user_get_by_keys(const user_keys& keys)
{
    return sql_pooled([&](sql_connection* connection) { return user_get_by_keys(connection, keys); });
}

std::uint64_t user_insert(sql_connection* connection, const user_keys& keys, std::string_view hash, bool active,
                          std::uint64_t created)
{
    // An empty hash gives an empty text without a call to the encoder. The string is a local
    // variable because the column list below takes a view of it.
    const std::string hash_text = hash.empty() ? std::string() : base58_encode(hash);
    // The `true` in sql_variant marks a value as a blob; hash_base58 goes in without it, as text
    // that LIKE can search. A conflict with an existing row inserts nothing and is reported as a
    // count of 0.
    const int inserted = sql_insert_ignore(connection, "user",
                                           {{active, "active"},
                                            {created, "created"},
                                            {sql_variant(keys.dilithium_public_key, true), "dilithium_public_key"},
                                            {sql_variant(keys.ed25519_public_key, true), "ed25519_public_key"},
                                            {sql_variant(keys.kyber_public_key, true), "kyber_public_key"},
                                            {sql_variant(hash, true), "hash"},
                                            {sql_variant(std::string_view(hash_text)), "hash_base58"},
                                            {created, "modified"}});
    // The last insert id is asked for only after a row went in. After an ignored insert it would
    // say nothing about this user, and a caller could take another row's id for the new one.
    return inserted != 0 ? connection->last_insert_id() : 0;
}

std::uint64_t user_insert(const user_keys& keys, std::string_view hash, bool active, std::uint64_t created)
{
    return sql_pooled([&](sql_connection* connection) { return user_insert(connection, keys, hash, active, created); });
}

std::uint64_t user_count_active(sql_connection* connection)
{
    return sql_count_where(connection, "user", {std::int32_t{1}, "active"});
}

std::uint64_t user_get_id(sql_connection* connection, std::string_view hash)
{
    return select_uint64_by(connection, "user", "id", {sql_variant(hash, true), "hash"});
}

std::string user_get_hash(sql_connection* connection, std::uint64_t id)
{
    return select_string_by(connection, "user", "hash", {id, "id"});
}

bool user_exists(sql_connection* connection, std::uint64_t id)
{
    return sql_exists_where(connection, "user", {id, "id"});
}

bool user_all_exist(sql_connection* connection, const std::set<std::uint64_t>& ids)
{
    // An empty set must leave here: the SQL below starts with one placeholder, which would have no
    // value to bind.
    if (ids.empty())
        return true;
    // One query for the whole set: a text names at most a few dozen users.
    std::string sql = "SELECT COUNT(*) FROM user WHERE id IN (?";
    // Starts at 1 because the first placeholder is already in the text. Three ids give "IN (?, ?,
    // ?)". Only question marks are added, the ids themselves are bound.
    for (std::size_t i = 1; i < ids.size(); ++i)
        sql += ", ?";
    sql += ")";
    const auto statement = sql_prepare_statement(connection, sql);
    for (const std::uint64_t id : ids)
        statement->bind(id);
    // A set holds no id twice, so the count equals its size exactly when each id has a row. For 3,
    // 7 and 9 with no user 7 the count is 2, not 3, and the answer is false. A list with
    // duplicates would break this comparison.
    return first_uint64(statement.get()) == ids.size();
}

std::string user_get_image_hash(sql_connection* connection, std::uint64_t id)
{
    return select_string_by(connection, "user", "image_hash", {id, "id"});
}

std::optional<user_author> user_get_author(sql_connection* connection, std::uint64_t id)
{
    const auto row = sql_select_row_where(connection, "user", "ed25519_public_key,name", {id, "id"});
    if (!row)
        return std::nullopt;
    // Copied into strings because the row is released at the end of this function and the result
    // has to own its bytes.
    return user_author{std::string(row->get_string_view("ed25519_public_key")),
                       std::string(row->get_string_view("name"))};
}

std::uint32_t user_update(sql_connection* connection, const user_edit_request& edit, bool image,
                          std::uint64_t modified)
{
    // These two are set on every edit, so an edit also makes an inactive user active again. The
    // list then grows by what the edit names, and a column that is not added keeps its stored
    // value.
    sql_column_values assignments = {{true, "active"}, {modified, "modified"}};
    if (edit.has_avatar())
        assignments.push_back({edit.avatar, "avatar"});
    // The flag, not the presence of image bytes, decides whether the image columns are touched:
    // without it they stay as they are, whatever the edit carries.
    if (image) {
        if (edit.image.empty()) {
            // All four are set to NULL together, so that no size or digest of the former image
            // stays behind.
            for (const sql_name column : {sql_name("image_hash"), sql_name("image_height"), sql_name("image_size"),
                                          sql_name("image_width")})
                assignments.push_back({nullptr, column});
        } else {
            // Only the digest and the measures go into the row, not the image bytes. They are
            // taken from the edit as they are, so the caller has to have them filled in before
            // this call.
            assignments.push_back({sql_variant(edit.image_hash, true), "image_hash"});
            assignments.push_back({edit.image_height, "image_height"});
            assignments.push_back({edit.image_size, "image_size"});
            assignments.push_back({edit.image_width, "image_width"});
        }
    }
    if (edit.has_name())
        assignments.push_back({sql_variant(edit.name, false), "name"});
    return static_cast<std::uint32_t>(sql_update_where(connection, "user", assignments, {edit.user_id, "id"}));
}

std::uint32_t user_deactivate(sql_connection* connection, std::uint64_t id)
{
    // Leaves modified alone, unlike user_activate, so this write by itself does not bring the user
    // into user_get_recent.
    return static_cast<std::uint32_t>(sql_update_column_where(connection, "user", {false, "active"}, {id, "id"}));
}

} // namespace tav
