/*
 * Runs the SQL behind roles: permission bits, limits, the channels and users linked to a role, and
 * the writes of role rows. A read prepares a constant text on a connection, binds its parameters
 * in the order of the question marks, runs it and turns the rows into records, ids or bits. The
 * overloads without a connection lease one through sql_pooled and end up in the overload that
 * takes it. role_insert and role_find_by_nonce share one column list, so that a repeated request
 * is compared with what the first one stored.
 */
#include "db/table/role_table.h"

#include "db/sql_exception.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_row.h"
#include "db/sql_statement.h"
#include "db/sql_write.h"
#include "db/table/channel_access_table.h"
#include "db/table/id_chunks.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "message/atomic_bits.h"
#include "message/channel_data.h"
#include "message/role_data.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_edit_role_request.h"
#include "message/user/user_data.h"

#include <iterator>
#include <optional>
#include <string>

namespace tav {
namespace {

// The mask fills two placeholders: one cuts the permissions down to its bits, the other is
// compared with what is left. For mask 6, permissions 14 pass (14 & 6 = 6) and permissions 10 fail
// (10 & 6 = 2).
constexpr std::string_view has_permission_sql = "SELECT 1 FROM role WHERE id = ? AND (permissions & ?) = ?";
constexpr std::string_view permissions_sql = "SELECT permissions FROM role WHERE id = ?";
// COUNT(*) yields one row even for an empty table, so role_count reads a 0 there instead of
// finding no row.
constexpr std::string_view count_sql = "SELECT COUNT(*) FROM role";
constexpr std::string_view user_permissions_sql =
    "SELECT r.permissions FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ?";
constexpr std::string_view channel_ids_sql =
    "SELECT DISTINCT c.id FROM channel AS c INNER JOIN channel_role AS cr ON cr.channel_id = c.id WHERE cr.role_id = ?";
// Who sees a secret channel through the role: by its link, its holders (asked among the
// connected or read within a bound, channel_access_table.h), never their product with the
// channels; by ownership, an owner who holds it (role 1 counts for every user, so every
// secret channel's owner). The flag is tested as "+c.secret" wherever a link or an owner
// narrows the rows: SQLite, which keeps no statistics here, would otherwise take the flag's
// index and walk every secret channel.
constexpr std::string_view secret_channel_ids_sql =
    "SELECT c.id FROM channel_role AS cr INNER JOIN channel AS c ON c.id = cr.channel_id WHERE cr.role_id = ? AND "
    "+c.secret = 1";
constexpr std::string_view owned_secret_sql =
    "SELECT c.id, c.owner_id FROM user_role AS ur INNER JOIN channel AS c ON c.owner_id = ur.user_id WHERE "
    "ur.role_id = ? AND +c.secret = 1";
constexpr std::string_view every_owned_secret_sql = "SELECT c.id, c.owner_id FROM channel AS c WHERE c.secret = 1";
// Used when a list of owners is appended, which can then narrow the rows. The text above has no
// plus, because without such a list the flag's index is the way to find the secret channels.
constexpr std::string_view every_owned_secret_among_sql =
    "SELECT c.id, c.owner_id FROM channel AS c WHERE +c.secret = 1";

// One (channel, user) row of a run query into the map.
void add_viewer(sql_query* query, channel_viewers& viewers)
{
    // The subscript creates a channel's set at its first viewer, and the set drops a repeated
    // user, so the rows of several statements can be merged into one map.
    viewers[query->get_uint64(0)].insert(query->get_uint64(1));
}

// Runs a bound query of (channel, user) rows into the map.
void read_viewers(sql_query* query, channel_viewers& viewers)
{
    query->run();
    while (query->next())
        add_viewer(query, viewers);
}

// The owner viewers' text for a role (role 1's holds for every user) with a tail appended:
// a LIMIT or an IN list of owners.
std::string owner_viewers_sql(std::uint64_t role_id, std::string_view tail, bool among_owners = false)
{
    // The choice matters for role 1 alone: another role's text carries the plus already and serves
    // both kinds of tail.
    const auto every = among_owners ? every_owned_secret_among_sql : every_owned_secret_sql;
    // The texts differ in their parameters: role 1's has none of its own, the other has the role
    // id before whatever the tail adds. Each ends inside its WHERE clause, so a tail may go on
    // with AND.
    return std::string(role_id == default_role_id ? every : owned_secret_sql) + std::string(tail);
}

// The three role texts below list the same columns in the same order, because role_from_row turns
// the rows of each into records. A column added to one has to be added to all, at the same place.
constexpr std::string_view role_sql =
    "SELECT id, owner_id, color, created, modified, name, permissions, rank, visible, attachment_size, "
    "private_attachment_size, public_attachment_size, attachments, file_size, message_size FROM role WHERE id = ?";
constexpr std::string_view all_roles_sql =
    "SELECT id, owner_id, color, created, modified, name, permissions, rank, visible, attachment_size, "
    "private_attachment_size, public_attachment_size, attachments, file_size, message_size FROM role ORDER BY name";
constexpr std::string_view visible_roles_sql =
    "SELECT id, owner_id, color, created, modified, name, permissions, rank, visible, attachment_size, "
    "private_attachment_size, public_attachment_size, attachments, file_size, message_size FROM role WHERE visible = "
    "1 ORDER BY name";

// The two statements of one role limit: the largest value over the user's roles, and the
// default role's value for a user that holds none. Indexed by role_limit.
struct role_limit_sql
{
    // SQLite sorts NULL below every number, so in descending order a NULL comes first only when
    // all the user's roles have NULL there: 200, NULL and 500 give 500.
    std::string_view of_user;
    std::string_view of_default;
};

// The entries stand in the order of role_limit's enumerators, since the enum value is the index:
// file_size is 3 and takes the fourth entry. Reordering either side alone would read the wrong
// column without an error.
constexpr role_limit_sql role_limit_statements[] = {
    {"SELECT attachment_size FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? "
     "ORDER BY attachment_size DESC LIMIT 1",
     "SELECT attachment_size FROM role WHERE id = ?"},
    {"SELECT message_size FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? "
     "ORDER BY message_size DESC LIMIT 1",
     "SELECT message_size FROM role WHERE id = ?"},
    {"SELECT attachments FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? "
     "ORDER BY attachments DESC LIMIT 1",
     "SELECT attachments FROM role WHERE id = ?"},
    {"SELECT file_size FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id WHERE ur.user_id = ? "
     "ORDER BY file_size DESC LIMIT 1",
     "SELECT file_size FROM role WHERE id = ?"},
    {"SELECT private_attachment_size FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id "
     "WHERE ur.user_id = ? ORDER BY private_attachment_size DESC LIMIT 1",
     "SELECT private_attachment_size FROM role WHERE id = ?"},
    {"SELECT public_attachment_size FROM role AS r INNER JOIN user_role AS ur ON ur.role_id = r.id "
     "WHERE ur.user_id = ? ORDER BY public_attachment_size DESC LIMIT 1",
     "SELECT public_attachment_size FROM role WHERE id = ?"},
};
// The last enumerator is 5, so 6 entries are required. The assertion checks the number and not the
// order, and a limit added after public_attachment_size has to be named here in its place.
static_assert(std::size(role_limit_statements) == static_cast<std::size_t>(role_limit::public_attachment_size) + 1);

// The literal 0 fills column 14, where channels_muted_sql has the muted state, so that
// read_channels can take the rows of either text.
constexpr std::string_view channels_sql =
    "SELECT c.id, c.owner_id, c.category, c.created, c.description, c.glyph, c.image_hash, c.image_height, "
    "c.image_size, c.image_width, c.modified, c.name, c.rank, c.secret, 0 FROM channel AS c INNER JOIN channel_role "
    "AS cr ON cr.channel_id = c.id WHERE cr.role_id = ?";
// The user's id is tested in the join and not in the WHERE clause, so a channel for which the user
// has no state row is still listed, with NULL as its muted column. Tested in WHERE, it would drop
// those channels.
constexpr std::string_view channels_muted_sql =
    "SELECT c.id, c.owner_id, c.category, c.created, c.description, c.glyph, c.image_hash, c.image_height, "
    "c.image_size, c.image_width, c.modified, c.name, c.rank, c.secret, ucs.muted FROM channel AS c INNER JOIN "
    "channel_role AS cr ON cr.channel_id = c.id LEFT JOIN user_channel_state AS ucs ON ucs.owner_id = ? AND c.id = "
    "ucs.channel_id WHERE cr.role_id = ?";

// The 0 in column 14 keeps the shape of users_muted_sql, so role_user_from_row reads both. The
// order by name is applied before the limit, so the cut keeps the first names and not arbitrary
// rows.
constexpr std::string_view users_sql =
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, u.hash, u.image_hash, "
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name, 0 FROM user AS u INNER "
    "JOIN user_role AS ur ON ur.user_id = u.id INNER JOIN role AS r ON r.id = ur.role_id WHERE r.id = ? ORDER BY "
    "u.name LIMIT ?";
// The left join keeps a holder of the role for whom the viewer has stored no state. The owner_id
// in that state is the viewer, and its user_id is the listed user.
constexpr std::string_view users_muted_sql =
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, u.hash, u.image_hash, "
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name, uus.muted FROM user AS u "
    "INNER JOIN user_role AS ur ON ur.user_id = u.id INNER JOIN role AS r ON r.id = ur.role_id LEFT JOIN "
    "user_user_state AS uus ON uus.user_id = u.id AND uus.owner_id = ? WHERE r.id = ? ORDER BY u.name LIMIT ?";

// The role unit's user rows carry the muted state in column 14.
std::shared_ptr<user_data> role_user_from_row(sql_query* query, std::uint64_t viewer_id)
{
    auto user = user_from_row(query, viewer_id);
    // The bit is set after user_from_row has built the record, because it comes from the joined
    // state and not from the user's own row.
    set_bits(user->bits, user_data::bit_muted, query->get_bool(14));
    return user;
}

// The statement is run here, so the caller must have bound every parameter before. The viewer's id
// is not used in the SQL at this point; it only goes along to the row reader for the flags.
std::vector<std::shared_ptr<user_data>> read_users(sql_statement* statement, std::uint64_t viewer_id)
{
    statement->run();
    return read_rows(statement, [viewer_id](sql_query* row) { return role_user_from_row(row, viewer_id); });
}

// Serves both channel texts, and like read_users it expects a statement that is bound but not yet
// run.
std::vector<std::shared_ptr<channel_data>> read_channels(sql_statement* statement)
{
    statement->run();
    return read_rows(statement, [](sql_query* row) { return channel_from_row(row); });
}

} // namespace

bool role_has_permission(sql_connection* connection, std::uint64_t role_id, std::uint64_t mask)
{
    const auto statement = sql_prepare_statement(connection, has_permission_sql);
    statement->bind(role_id);
    statement->bind(mask);
    statement->bind(mask);
    statement->run();
    // The query does the test itself, so the answer is whether a row came back and its value is
    // not read. A missing role and a role that lacks one of the bits both give false.
    return statement->next();
}

bool role_has_permission(sql_connection* connection, std::uint64_t role_id, const permissions& mask)
{
    return role_has_permission(connection, role_id, mask.get());
}

bool role_has_permission(std::uint64_t role_id, std::uint64_t mask)
{
    // The whole read happens inside the callback, while the connection is leased, and what leaves
    // it is a finished value. The other pooled forms below follow the same pattern; a statement or
    // a row must not be carried out of the callback.
    return sql_pooled([&](sql_connection* connection) { return role_has_permission(connection, role_id, mask); });
}

bool role_has_permission(std::uint64_t role_id, const permissions& mask)
{
    return role_has_permission(role_id, mask.get());
}

permissions role_get_default_permissions(sql_connection* connection)
{
    const auto statement = sql_prepare_statement(connection, permissions_sql);
    statement->bind(default_role_id);
    statement->run();
    permissions result;
    // When role 1 is missing, the loop body is not entered and the result stays as it was
    // constructed.
    while (statement->next())
        result.add(statement->get_uint64(0));
    return result;
}

permissions role_get_default_permissions()
{
    return sql_pooled([&](sql_connection* connection) { return role_get_default_permissions(connection); });
}

permissions role_get_user_permissions(sql_connection* connection, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, user_permissions_sql);
    statement->bind(user_id);
    statement->run();
    // This first step both tells whether the user holds a role and loads the first row, which is
    // why the loop below tests at its end. A plain while loop there would step past that row and
    // lose its bits.
    if (!statement->next())
        return role_get_default_permissions();

    // Roles with the bits 5 and 3 together give 7. Role 1's bits are not mixed in here: they count
    // only for a user whose query found no row.
    permissions result;
    do
        result.add(statement->get_uint64(0));
    while (statement->next());
    return result;
}

permissions role_get_user_permissions(std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* connection) { return role_get_user_permissions(connection, user_id); });
}

std::uint64_t role_get_user_limit(sql_connection* connection, std::uint64_t user_id, role_limit limit)
{
    const auto index = static_cast<std::size_t>(limit);
    // An enum can be cast from a number that none of its enumerators has, so the index is checked
    // before it reaches the array.
    if (index >= std::size(role_limit_statements))
        throw sql_exception("role_get_user_limit: unknown limit " + std::to_string(index));
    const auto& statements = role_limit_statements[index];
    {
        // The block ends this statement's life before the default's is prepared, so the two are
        // not open on the connection together.
        const auto statement = sql_prepare_statement(connection, statements.of_user);
        statement->bind(user_id);
        statement->run();
        // One row settles the answer, even when its value is NULL. Role 1 is asked only when the
        // user holds no role, not when the roles held leave the limit unset.
        if (statement->next())
            return statement->get_uint64(0);
    }
    const auto statement = sql_prepare_statement(connection, statements.of_default);
    statement->bind(default_role_id);
    statement->run();
    return statement->next() ? statement->get_uint64(0) : 0;
}

std::uint64_t role_get_user_limit(std::uint64_t user_id, role_limit limit)
{
    return sql_pooled([&](sql_connection* connection) { return role_get_user_limit(connection, user_id, limit); });
}

std::set<std::uint64_t> role_get_channel_ids(sql_connection* connection, std::uint64_t role_id)
{
    const auto statement = sql_prepare_statement(connection, channel_ids_sql);
    statement->bind(role_id);
    statement->run();
    // The query has no ORDER BY; the set is what puts the ids in ascending order.
    std::set<std::uint64_t> ids;
    while (statement->next())
        ids.insert(statement->get_uint64(0));
    return ids;
}

std::set<std::uint64_t> role_get_channel_ids(std::uint64_t role_id)
{
    return sql_pooled([&](sql_connection* connection) { return role_get_channel_ids(connection, role_id); });
}

std::set<std::uint64_t> role_get_secret_channel_ids(sql_connection* connection, std::uint64_t role_id)
{
    return query_id_set(connection, secret_channel_ids_sql, role_id);
}

bool role_add_owner_viewers_within(sql_connection* connection, std::uint64_t role_id, std::size_t limit,
                                   channel_viewers& viewers)
{
    if (role_id == default_role_id) {
        // Every secret channel's row is one: the read stops at the bound.
        const auto statement = sql_prepare_statement(connection, owner_viewers_sql(role_id, " LIMIT ?"));
        // The LIMIT placeholder is not bound here: read_rows_within is handed the limit together
        // with the statement, and calls back to add the current row.
        return read_rows_within(statement.get(), limit, [&] { add_viewer(statement.get(), viewers); });
    }
    // Read from the holders, within the bound, then their channels: a join read under a LIMIT
    // would walk every holder (or every secret channel) when few of them own one.
    const auto holders = channel_get_role_holders_within(connection, role_id, limit);
    // With too many holders the answer is false before any channel is read, and viewers is left as
    // it came.
    if (holders.more)
        return false;
    role_add_owner_viewers_among(connection, role_id, holders.ids, viewers);
    // The size is the number of channels, one key each, and not of users. A holder may own many,
    // so the bound on holders is not enough: 2 holders owning 30 secret channels between them fail
    // a limit of 20. Entries the caller had already put in the map count too.
    return viewers.size() <= limit;
}

void role_add_owner_viewers_among(sql_connection* connection, std::uint64_t role_id,
                                  const std::set<std::uint64_t>& users, channel_viewers& viewers)
{
    // SQLite caps the number of parameters in one statement, so the users are split. The text is
    // built anew for each chunk, since its number of placeholders follows the chunk's size, and
    // the rows of all chunks gather in the same map.
    for (const auto& chunk : chunks_of(users)) {
        const auto statement = sql_prepare_statement(
            connection, owner_viewers_sql(role_id, " AND c.owner_id IN (" + id_placeholders(chunk.size) + ")", true));
        // Values fill the placeholders in the order they are bound, and the role's stands before
        // the list of owners. Role 1's text has no place for it: bound anyway, it would take the
        // first owner's place and shift the rest.
        if (role_id != default_role_id)
            statement->bind(role_id);
        chunk.bind(statement.get());
        read_viewers(statement.get(), viewers);
    }
}

std::shared_ptr<role_data> role_get(sql_connection* connection, std::uint64_t role_id, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, role_sql);
    statement->bind(role_id);
    statement->run();
    // The user's id does not narrow the query; it is only handed to role_from_row. A role is
    // therefore found whoever asks, and whether the asker may see it is not decided here.
    return statement->next() ? role_from_row(statement.get(), user_id, true) : nullptr;
}

std::shared_ptr<role_data> role_get(std::uint64_t role_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* connection) { return role_get(connection, role_id, user_id); });
}

bool role_exists(sql_connection* connection, std::uint64_t role_id)
{
    return sql_exists_where(connection, "role", {role_id, "id"});
}

std::shared_ptr<role_data> role_get_default(sql_connection* connection)
{
    // The id 0 stands for no user, so the record is not marked as anyone's own.
    return role_get(connection, default_role_id, 0);
}

std::shared_ptr<role_data> role_get_default()
{
    return sql_pooled([&](sql_connection* connection) { return role_get_default(connection); });
}

std::vector<std::shared_ptr<role_data>> role_get_all(sql_connection* connection, std::uint64_t user_id, bool all)
{
    // Visibility is settled by the choice of text alone. When `all` is false, a hidden role is
    // left out even for the user who owns it, because user_id only affects the flags of the rows
    // that were read.
    const auto query = sql_prepare_query(connection, all ? all_roles_sql : visible_roles_sql);
    query->run();
    return read_rows(query.get(), [user_id](sql_query* row) { return role_from_row(row, user_id, true); });
}

std::vector<std::shared_ptr<role_data>> role_get_all(std::uint64_t user_id, bool all)
{
    return sql_pooled([&](sql_connection* connection) { return role_get_all(connection, user_id, all); });
}

std::vector<std::shared_ptr<channel_data>> role_get_channels(sql_connection* connection, std::uint64_t role_id)
{
    const auto statement = sql_prepare_statement(connection, channels_sql);
    statement->bind(role_id);
    return read_channels(statement.get());
}

std::vector<std::shared_ptr<channel_data>> role_get_channels(std::uint64_t role_id)
{
    return sql_pooled([&](sql_connection* connection) { return role_get_channels(connection, role_id); });
}

std::vector<std::shared_ptr<channel_data>> role_get_channels(sql_connection* connection, std::uint64_t role_id,
                                                             std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, channels_muted_sql);
    // The user's id goes first, because the join's condition stands before the WHERE clause in the
    // text. Both are plain numbers, so a swap would run without an error and list the wrong
    // channels.
    statement->bind(user_id);
    statement->bind(role_id);
    return read_channels(statement.get());
}

std::vector<std::shared_ptr<channel_data>> role_get_channels(std::uint64_t role_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* connection) { return role_get_channels(connection, role_id, user_id); });
}

std::vector<std::shared_ptr<user_data>> role_get_users(sql_connection* connection, std::uint64_t role_id)
{
    const auto statement = sql_prepare_statement(connection, users_sql);
    statement->bind(role_id);
    statement->bind(role_users_limit);
    // With 0 as the viewer no record is taken for the viewer's own, which goes with the constant 0
    // that users_sql has for the muted state.
    return read_users(statement.get(), 0);
}

std::vector<std::shared_ptr<user_data>> role_get_users(std::uint64_t role_id)
{
    return sql_pooled([&](sql_connection* connection) { return role_get_users(connection, role_id); });
}

std::vector<std::shared_ptr<user_data>> role_get_users(sql_connection* connection, std::uint64_t role_id,
                                                       std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, users_muted_sql);
    // The placeholders are, in order, the viewer in the join, the role in the WHERE clause and the
    // limit at the end; the two ids would change places without an error.
    statement->bind(user_id);
    statement->bind(role_id);
    statement->bind(role_users_limit);
    return read_users(statement.get(), user_id);
}

std::vector<std::shared_ptr<user_data>> role_get_users(std::uint64_t role_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* connection) { return role_get_users(connection, role_id, user_id); });
}

namespace {

// Every column of a new role but `created`. A limit of 0 means none: the column stays NULL.
sql_column_values role_post(const server_add_role_request& add, std::uint64_t owner_id)
{
    // The lambda is generic, so the limits need not share one integer type. role_update has no
    // such step, so a 0 in an edit is stored as 0 and not as NULL.
    const auto limit = [](auto value) { return value_if(value != 0, value); };
    // This one list is both what role_insert stores and what role_find_by_nonce compares, so a
    // column added here takes part in both. The name goes in as a view, so the request must
    // outlive the list.
    return {{add.color, "color"},
            {std::string_view(add.name), "name"},
            {add.timestamp, "nonce"},
            {owner_id, "owner_id"},
            {add.permissions, "permissions"},
            {add.rank, "rank"},
            {add.visible(), "visible"},
            {limit(add.attachment_size), "attachment_size"},
            {limit(add.private_attachment_size), "private_attachment_size"},
            {limit(add.public_attachment_size), "public_attachment_size"},
            {limit(add.attachments), "attachments"},
            {limit(add.file_size), "file_size"},
            {limit(add.message_size), "message_size"}};
}

} // namespace

std::optional<posted_row> role_find_by_nonce(sql_connection* connection, const server_add_role_request& add,
                                             std::uint64_t owner_id)
{
    // The nonce is looked up together with the owner, since two owners may send the same
    // timestamp. The full list then tells a repeat from a different request that reuses the
    // timestamp, for instance with another name. It has no `created`, which does not come from the
    // request and may differ on a repeat.
    return find_posted_row(connection, "role", {{owner_id, "owner_id"}, {add.timestamp, "nonce"}},
                           role_post(add, owner_id));
}

std::uint64_t role_count(sql_connection* connection)
{
    return query_uint64(connection, count_sql);
}

std::uint64_t role_insert(sql_connection* connection, const server_add_role_request& add, std::uint64_t owner_id,
                          std::uint64_t created)
{
    // The creation time joins the request's columns only here, which keeps it out of the
    // comparison made by role_find_by_nonce.
    return sql_insert(connection, "role", written_columns(created, role_post(add, owner_id)));
}

std::uint32_t role_update(sql_connection* connection, const server_edit_role_request& edit, std::uint64_t modified)
{
    using r = server_edit_role_request;
    sql_column_values columns;
    // Room for the most there can be: `modified` and the 11 columns that the mask can name.
    columns.reserve(12);
    // Written whatever the mask holds, so an edit that names no column still makes a valid UPDATE
    // with one assignment.
    columns.push_back({modified, "modified"});
    // The mask decides and not the value, so a 0 or an empty name can be written on purpose. The
    // value is built before the bit is tested, and is simply dropped when the bit is absent.
    auto set = [&](std::uint32_t bit, sql_variant value, sql_name column) {
        if (edit.has(bit))
            columns.push_back({std::move(value), column});
    };
    set(r::mask_color, edit.color, "color");
    set(r::mask_name, std::string_view(edit.name), "name");
    set(r::mask_permissions, edit.permissions, "permissions");
    set(r::mask_rank, edit.rank, "rank");
    set(r::mask_attachment_size, edit.attachment_size, "attachment_size");
    set(r::mask_private_attachment_size, edit.private_attachment_size, "private_attachment_size");
    set(r::mask_public_attachment_size, edit.public_attachment_size, "public_attachment_size");
    set(r::mask_attachments, edit.attachments, "attachments");
    set(r::mask_file_size, edit.file_size, "file_size");
    set(r::mask_message_size, edit.message_size, "message_size");
    set(r::mask_visible, edit.visible(), "visible");
    // SQLite counts the rows that the WHERE clause matched, even when the new values equal the old
    // ones, so 0 means that no role has this id and not that nothing differed.
    return static_cast<std::uint32_t>(sql_update_where(connection, "role", columns, {edit.role_id, "id"}));
}

std::uint32_t role_remove(sql_connection* connection, std::uint64_t role_id)
{
    // SQLite carries out a cascade only on a connection that has foreign keys turned on, so the
    // one passed in must have them on for the role's links to go with it.
    return static_cast<std::uint32_t>(sql_remove_where(connection, "role", {role_id, "id"}));
}

} // namespace tav
