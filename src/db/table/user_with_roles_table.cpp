/*
 * Reads users joined to their roles, with the SQL text assembled for each call. A public function
 * packs its arguments into a request through a small builder and hands it to read_one or
 * read_list, directly or on a pooled connection. Those build the text from shared fragments, bind
 * the parameters in the order their placeholders stand in it, and turn the rows into user_data
 * objects. The fragments, the binding order and the column numbers of the row readers depend on
 * one another, so a change to one needs the matching change in the others.
 */
#include "db/table/user_with_roles_table.h"

#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_statement.h"
#include "db/table/role_table.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "db/table/user_table.h"
#include "message/atomic_bits.h"
#include "message/role_data.h"
#include "message/user/user_data.h"

#include <string>

namespace tav {
namespace {

using user_list = std::vector<std::shared_ptr<user_data>>;

// Chooses the tail of the statement and the arguments bound after the viewer's. Only page and
// search ask for active users; the other three also find inactive ones.
enum class lookup
{
    by_id,
    by_hash,
    page,
    all,
    search
};

constexpr std::uint64_t page_size = 16;

// Fourteen columns, numbered 0 to 13 in a row. The trailing comma expects the muted flag, column
// 14, and the role columns follow from 15.
constexpr std::string_view user_columns =
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, u.hash, u.image_hash, "
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name, ";
// add_role_from_row reads these by position: r.id is 15, r.rank 21, r.message_size 28. A column
// put in the middle shifts every number after it.
constexpr std::string_view role_columns =
    ", r.id, r.color, r.created, r.modified, r.name, r.permissions, r.rank, r.visible, r.attachment_size, "
    "r.private_attachment_size, r.public_attachment_size, r.attachments, r.file_size, r.message_size";
// The owner test stands in ON, not in WHERE, so a user toward whom the viewer has no state row is
// still listed, with a NULL muted column.
constexpr std::string_view viewer_join =
    " LEFT JOIN user_user_state AS uus ON uus.user_id = u.id AND uus.owner_id = ?";
// A user without roles still gives one row, with NULL role columns. The visibility term appended
// here lands in the ON of the second join, so a hidden role blanks its row and does not remove the
// user: one visible and one hidden role give two rows, the second without a role.
constexpr std::string_view role_join =
    " LEFT JOIN user_role AS ur ON ur.user_id = u.id LEFT JOIN role AS r ON r.id = ur.role_id";
// The top role is joined by itself, one row per user: the user's role of the lowest rank, a
// role without a rank after every ranked one, and of roles that tie (rankless ones included) the
// lowest id. Both backends then pick the same role; a bare column beside MIN(r.rank) would not
// do, since SQLite takes it from the last row when no role has a rank (a hidden one among them
// leaving the user with none), and MariaDB from any row of the group. Its visibility term
// follows, as it follows role_join.
constexpr std::string_view top_role_join =
    " LEFT JOIN role AS r ON r.id = (SELECT ur.role_id FROM user_role AS ur INNER JOIN role AS tr ON tr.id = "
    "ur.role_id";
// Closes the subquery that top_role_join leaves open, so that the visibility term falls inside it
// and filters before the choice. A user with a hidden role of rank 1 and a visible one of rank 5
// then gets the latter; tested after the choice, he would get none.
constexpr std::string_view top_role_join_end =
    " WHERE ur.user_id = u.id ORDER BY tr.rank IS NULL, tr.rank, tr.id LIMIT 1)";

// What follows the joins for each lookup. The term r.rank IS NULL is 0 for a ranked role and 1 for
// a rankless one, which sorts the rankless last although NULL by itself sorts first: ranks 2,
// NULL, 1 come out as 1, 2, NULL.
std::string_view tail(lookup kind, bool top)
{
    switch (kind) {
    case lookup::by_id:
        // The top-role join gives one row per user, so there is nothing to order. The other form
        // gives a row per role, and the roles are added to the user in the order the rows arrive.
        return top ? " WHERE u.id = ?" : " WHERE u.id = ? ORDER BY r.rank IS NULL, r.rank, r.name";
    case lookup::by_hash:
        return top ? " WHERE u.hash = ?" : " WHERE u.hash = ? ORDER BY r.rank IS NULL, r.rank, r.name";
    case lookup::page:
        return {}; // build_page_sql
    case lookup::all:
        // Users tied on every key of the top order (a role, a time and a name alike but for
        // case) are ordered by id, or each backend would order them its own way.
        return top ? " ORDER BY r.rank IS NULL, r.rank, r.name, u.modified DESC, u.name, u.id"
                   : " ORDER BY u.name, u.id, r.rank IS NULL, r.rank, r.name";
    case lookup::search:
        // The first matches of each form's own order. The all-roles form cuts users, not role
        // rows, so that no user is listed with part of his roles; MariaDB takes no LIMIT in an
        // IN subquery, hence the derived table.
        return top ? " WHERE u.active = 1 AND (u.name LIKE ? OR u.hash_base58 LIKE ?) ORDER BY r.rank IS NULL, "
                     "r.rank, r.name, u.modified DESC, u.name, u.id LIMIT ?"
                   : " JOIN (SELECT id AS k_id FROM user WHERE active = 1 AND (name LIKE ? OR hash_base58 LIKE ?) "
                     "ORDER BY name, id LIMIT ?) AS k ON k.k_id = u.id ORDER BY u.name, u.id, r.rank IS NULL, r.rank, "
                     "r.name";
    }
    return {};
}

// One call's arguments; the lookup decides which of them are bound.
struct request
{
    lookup kind = lookup::all;
    bool top = false;
    bool all_roles = false;
    // Null means no viewer; a viewer id of 0 still selects the viewer form. It points at the
    // public function's own parameter, so a request must not outlive that call.
    const std::uint64_t* viewer = nullptr;
    std::uint64_t id = 0;
    std::string_view hash{};
    std::uint64_t offset = 0;
    std::string_view text{};
};

// The role join with its visibility term: every role row, or the top role alone.
void append_role_join(std::string& sql, const request& r)
{
    sql += r.top ? top_role_join : role_join;
    const std::string_view role = r.top ? "tr" : "r";
    // With a viewer the term reads AND (tr.visible = 1 OR u.id = ?), or r.visible in the all-roles
    // form. The brackets matter: AND binds tighter than OR, so without them the viewer's own
    // record would match the join whatever the role id. The placeholder exists only in this case,
    // and prepare tests the same two fields before binding it.
    if (!r.all_roles) {
        sql.append(" AND ");
        sql.append(r.viewer ? "(" : "").append(role).append(".visible = 1").append(r.viewer ? " OR u.id = ?)" : "");
    }
    if (r.top)
        sql += top_role_join_end;
}

// A page is ordered and cut on the narrow key columns first; the wide user columns (about
// 4 KB of public keys) are read for the page's rows only, so the last page of a large server
// costs no more sorting than the first.
std::string build_page_sql(const request& r)
{
    std::string sql;
    sql.reserve(1100);
    sql += user_columns;
    // Without a viewer a constant 0 holds column 14, so the role columns keep their numbers in
    // both forms.
    sql += r.viewer ? "uus.muted" : "0";
    sql += role_columns;
    // The key query carries just the ids and the sort keys, renamed with k_ so that the outer
    // query can repeat the order without joining user_role again.
    sql += " FROM (SELECT u.id AS k_id, r.id AS k_role, r.rank AS k_rank, r.name AS k_name, u.modified AS k_modified, "
           "u.name AS k_user FROM user AS u";
    append_role_join(sql, r);
    sql += " WHERE u.active = 1";
    sql += r.top ? " ORDER BY k_rank IS NULL, k_rank, k_name, k_modified DESC, k_user, k_id"
                 : " ORDER BY k_user, k_id, k_rank IS NULL, k_rank, k_name";
    // Both numbers count rows of the key query: an offset of 32 skips 32 rows and keeps the next
    // 16, whichever users they belong to.
    sql += " LIMIT ? OFFSET ?) AS k JOIN user AS u ON u.id = k.k_id";
    // Joined outside the key query, so its placeholder comes after those of LIMIT and OFFSET; in
    // build_sql it comes first.
    if (r.viewer)
        sql += viewer_join;
    // The role is fetched by the id the key query settled on, so the visibility test is neither
    // repeated nor bound a second time. A NULL k_role matches nothing and leaves the role columns
    // NULL.
    sql += " LEFT JOIN role AS r ON r.id = k.k_role";
    // The order of a derived table does not carry through a join, so it is stated again. In the
    // all-roles form read_list relies on it to find the rows of one user together.
    sql += r.top ? " ORDER BY k.k_rank IS NULL, k.k_rank, k.k_name, k.k_modified DESC, k.k_user, k.k_id"
                 : " ORDER BY k.k_user, k.k_id, k.k_rank IS NULL, k.k_rank, k.k_name";
    return sql;
}

// The order of the pieces fixes the order of the placeholders: the viewer's state join, the
// visibility term, then the tail. prepare binds in that order.
std::string build_sql(const request& r)
{
    if (r.kind == lookup::page)
        return build_page_sql(r);
    std::string sql;
    sql.reserve(700);
    sql += user_columns;
    sql += r.viewer ? "uus.muted" : "0";
    sql += role_columns;
    sql += " FROM user AS u";
    if (r.viewer)
        sql += viewer_join;
    append_role_join(sql, r);
    sql += tail(r.kind, r.top);
    return sql;
}

// Prepares and binds; `sql` must outlive the query, which keeps only a view of it.
std::shared_ptr<sql_query> prepare(sql_connection* connection, const request& r, const std::string& sql)
{
    // The one combination without a placeholder: listing all takes no argument of its own, and the
    // visibility term has a parameter only with a viewer.
    if (r.kind == lookup::all && !r.viewer)
        return sql_prepare_query(connection, sql);

    const auto statement = sql_prepare_statement(connection, sql);
    // For viewer 7 at offset 32 with hidden roles left out, the bound values are 7, 16, 32, 7;
    // with all_roles they are 16, 32, 7.
    if (r.kind == lookup::page) {
        // The key query's visibility test, its page, then the viewer's own state.
        if (r.viewer && !r.all_roles)
            statement->bind(*r.viewer);
        statement->bind(page_size);
        statement->bind(r.offset);
        if (r.viewer)
            statement->bind(*r.viewer);
        return statement;
    }
    // Viewer 7 looking up user 9 binds 7, 7, 9: the state join, the visibility term, the id. With
    // all_roles the second 7 falls away together with its placeholder.
    if (r.viewer) {
        statement->bind(*r.viewer);
        if (!r.all_roles)
            statement->bind(*r.viewer);
    }
    switch (r.kind) {
    case lookup::by_id:
        statement->bind(r.id);
        break;
    case lookup::by_hash:
        // The raw hash is bytes and is matched against u.hash as a blob; a search matches the text
        // column hash_base58 instead.
        statement->bind_blob(r.hash);
        break;
    case lookup::page:
        break;
    case lookup::all:
        break;
    // One pattern fills two placeholders, for the name and for hash_base58, and the limit comes
    // last, in both forms of the search tail.
    case lookup::search: {
        const std::string pattern = like_pattern(r.text);
        statement->bind(std::string_view{pattern});
        statement->bind(std::string_view{pattern});
        statement->bind(user_search_limit);
        break;
    }
    }
    return statement;
}

// Columns 15 to 28, when a role was joined (its id is not NULL).
void add_role_from_row(sql_query* query, user_data& user)
{
    // A NULL id reads as 0 here: the user has no role, or the row's role was hidden by the
    // visibility term. The user is kept either way.
    const auto id = query->get_uint64(15);
    if (id == 0)
        return;
    auto role = std::make_shared<role_data>();
    role->id = id;
    role->color = query->get_uint32(16);
    role->created = query->get_uint64(17);
    // Not a column: the flag is derived by comparing the id with default_role_id.
    set_bits(role->bits, role_data::bit_builtin, id == default_role_id);
    role->modified = query->get_uint64(18);
    role->set_name(query->get_string_view(19));
    role->permissions = query->get_uint64(20);
    role->rank = query->get_uint32(21);
    set_bits(role->bits, role_data::bit_visible, query->get_bool(22));
    role->attachment_size = query->get_uint64(23);
    role->private_attachment_size = query->get_uint64(24);
    role->public_attachment_size = query->get_uint64(25);
    role->attachments = query->get_uint32(26);
    role->file_size = query->get_uint64(27);
    role->message_size = query->get_uint32(28);
    user.add_role(std::move(role));
}

// Makes the user from the current row along with that row's role, if any. Further rows of the same
// user must go to add_role_from_row alone, or the user would be made twice.
std::shared_ptr<user_data> user_with_role_from_row(sql_query* query, const request& r)
{
    auto user = user_from_row(query, r.viewer ? *r.viewer : 0);
    set_bits(user->bits, user_data::bit_muted, query->get_bool(14));
    add_role_from_row(query, *user);
    return user;
}

// The first row gives the user and his first role; in the all-roles form each later row adds one
// more role to the same object. Null when no row came back.
std::shared_ptr<user_data> read_one(sql_connection* connection, const request& r)
{
    const auto sql = build_sql(r);
    const auto query = prepare(connection, r, sql);
    query->run();
    if (!query->next())
        return nullptr;
    auto user = user_with_role_from_row(query.get(), r);
    if (!r.top)
        while (query->next())
            add_role_from_row(query.get(), *user);
    return user;
}

user_list read_list(sql_connection* connection, const request& r)
{
    // A text too long for a pattern is answered with an empty list before any statement is
    // prepared.
    if (r.kind == lookup::search && !like_pattern_fits(r.text))
        return {};
    // Declared before the query, so it is destroyed after it, as prepare requires.
    const auto sql = build_sql(r);
    const auto query = prepare(connection, r, sql);
    query->run();
    user_list users;
    if (!query->next())
        return users;
    users.reserve(16);
    // One row is one user here, so no grouping is needed.
    if (r.top) {
        do
            users.push_back(user_with_role_from_row(query.get(), r));
        while (query->next());
        return users;
    }
    // The rows of one user are adjacent (ordered by name, then id): gather their roles.
    bool more = true;
    // Each pass starts on a row already fetched. For the rows (A, role 1), (A, role 2), (B, none),
    // the first pass makes A, adds role 2, stops on B's row and stores A; the second makes B from
    // that row, finds no more rows and stores B.
    while (more) {
        auto user = user_with_role_from_row(query.get(), r);
        // The assignment must stay on the left of the test: once next() answers false, column 0 is
        // not read, and the outer loop ends after storing the last user.
        while ((more = query->next()) && query->get_uint64(0) == user->id)
            add_role_from_row(query.get(), *user);
        users.push_back(std::move(user));
    }
    return users;
}

// This and the four builders below set only the fields their lookup uses and leave the rest at
// their defaults.
request by_id(bool top, std::uint64_t id, const std::uint64_t* viewer, bool all_roles)
{
    return {.kind = lookup::by_id, .top = top, .all_roles = all_roles, .viewer = viewer, .id = id};
}

request by_hash(bool top, std::string_view hash, const std::uint64_t* viewer, bool all_roles)
{
    return {.kind = lookup::by_hash, .top = top, .all_roles = all_roles, .viewer = viewer, .hash = hash};
}

request page(bool top, std::uint64_t offset, const std::uint64_t* viewer, bool all_roles)
{
    return {.kind = lookup::page, .top = top, .all_roles = all_roles, .viewer = viewer, .offset = offset};
}

request all(bool top, const std::uint64_t* viewer, bool all_roles)
{
    return {.kind = lookup::all, .top = top, .all_roles = all_roles, .viewer = viewer};
}

request search(bool top, std::string_view text, const std::uint64_t* viewer, bool all_roles)
{
    return {.kind = lookup::search, .top = top, .all_roles = all_roles, .viewer = viewer, .text = text};
}

// The request is captured by reference, along with the viewer it points to; both live until the
// leased call has given its result.
std::shared_ptr<user_data> pooled_one(const request& r)
{
    return sql_pooled([&](sql_connection* connection) { return read_one(connection, r); });
}

user_list pooled_list(const request& r)
{
    return sql_pooled([&](sql_connection* connection) { return read_list(connection, r); });
}

} // namespace

// A null viewer: user_from_row is given 0 as the viewer's id, and hidden roles are left out for
// every user unless all_roles is set.
std::shared_ptr<user_data> user_get_with_top_role(sql_connection* c, std::uint64_t id, bool all_roles)
{
    return read_one(c, by_id(true, id, nullptr, all_roles));
}

// The address of viewer_id stays valid for the whole read, since the parameter lives until this
// function returns. The same holds in the other viewer forms.
std::shared_ptr<user_data> user_get_with_top_role(sql_connection* c, std::uint64_t id, std::uint64_t viewer_id,
                                                  bool all_roles)
{
    return read_one(c, by_id(true, id, &viewer_id, all_roles));
}

std::shared_ptr<user_data> user_get_with_top_role(std::uint64_t id, bool all_roles)
{
    return pooled_one(by_id(true, id, nullptr, all_roles));
}

std::shared_ptr<user_data> user_get_with_top_role(std::uint64_t id, std::uint64_t viewer_id, bool all_roles)
{
    return pooled_one(by_id(true, id, &viewer_id, all_roles));
}

// Passing false for top switches the join to every role and makes read_one go on through the
// remaining rows.
std::shared_ptr<user_data> user_get_with_roles(sql_connection* c, std::uint64_t id, bool all_roles)
{
    return read_one(c, by_id(false, id, nullptr, all_roles));
}

std::shared_ptr<user_data> user_get_with_roles(sql_connection* c, std::uint64_t id, std::uint64_t viewer_id,
                                               bool all_roles)
{
    return read_one(c, by_id(false, id, &viewer_id, all_roles));
}

std::shared_ptr<user_data> user_get_with_roles(std::uint64_t id, bool all_roles)
{
    return pooled_one(by_id(false, id, nullptr, all_roles));
}

std::shared_ptr<user_data> user_get_with_roles(std::uint64_t id, std::uint64_t viewer_id, bool all_roles)
{
    return pooled_one(by_id(false, id, &viewer_id, all_roles));
}

std::shared_ptr<user_data> user_get_by_hash_with_top_role(sql_connection* c, std::string_view hash, bool all_roles)
{
    return read_one(c, by_hash(true, hash, nullptr, all_roles));
}

std::shared_ptr<user_data> user_get_by_hash_with_top_role(sql_connection* c, std::string_view hash,
                                                          std::uint64_t viewer_id, bool all_roles)
{
    return read_one(c, by_hash(true, hash, &viewer_id, all_roles));
}

std::shared_ptr<user_data> user_get_by_hash_with_top_role(std::string_view hash, bool all_roles)
{
    return pooled_one(by_hash(true, hash, nullptr, all_roles));
}

std::shared_ptr<user_data> user_get_by_hash_with_top_role(std::string_view hash, std::uint64_t viewer_id,
                                                          bool all_roles)
{
    return pooled_one(by_hash(true, hash, &viewer_id, all_roles));
}

std::shared_ptr<user_data> user_get_by_hash_with_roles(sql_connection* c, std::string_view hash, bool all_roles)
{
    return read_one(c, by_hash(false, hash, nullptr, all_roles));
}

std::shared_ptr<user_data> user_get_by_hash_with_roles(sql_connection* c, std::string_view hash,
                                                       std::uint64_t viewer_id, bool all_roles)
{
    return read_one(c, by_hash(false, hash, &viewer_id, all_roles));
}

std::shared_ptr<user_data> user_get_by_hash_with_roles(std::string_view hash, bool all_roles)
{
    return pooled_one(by_hash(false, hash, nullptr, all_roles));
}

std::shared_ptr<user_data> user_get_by_hash_with_roles(std::string_view hash, std::uint64_t viewer_id, bool all_roles)
{
    return pooled_one(by_hash(false, hash, &viewer_id, all_roles));
}

// The offset goes to the database as it is given, a count of rows and not a page number: 0, 16, 32
// for successive pages.
user_list user_get_page_with_top_role(sql_connection* c, std::uint64_t offset, bool all_roles)
{
    return read_list(c, page(true, offset, nullptr, all_roles));
}

user_list user_get_page_with_top_role(sql_connection* c, std::uint64_t offset, std::uint64_t viewer_id, bool all_roles)
{
    return read_list(c, page(true, offset, &viewer_id, all_roles));
}

user_list user_get_page_with_top_role(std::uint64_t offset, bool all_roles)
{
    return pooled_list(page(true, offset, nullptr, all_roles));
}

user_list user_get_page_with_top_role(std::uint64_t offset, std::uint64_t viewer_id, bool all_roles)
{
    return pooled_list(page(true, offset, &viewer_id, all_roles));
}

// A user with three roles whose first row is the page's last comes back here with one role, and
// again at the head of the next page with the other two.
user_list user_get_page_with_roles(sql_connection* c, std::uint64_t offset, bool all_roles)
{
    return read_list(c, page(false, offset, nullptr, all_roles));
}

user_list user_get_page_with_roles(sql_connection* c, std::uint64_t offset, std::uint64_t viewer_id, bool all_roles)
{
    return read_list(c, page(false, offset, &viewer_id, all_roles));
}

user_list user_get_page_with_roles(std::uint64_t offset, bool all_roles)
{
    return pooled_list(page(false, offset, nullptr, all_roles));
}

user_list user_get_page_with_roles(std::uint64_t offset, std::uint64_t viewer_id, bool all_roles)
{
    return pooled_list(page(false, offset, &viewer_id, all_roles));
}

// Ordered by top role, so users without a ranked role come last; among those, users without a role
// precede the ones holding a rankless role, as a NULL name sorts first.
user_list user_get_all_with_top_role(sql_connection* c, bool all_roles)
{
    return read_list(c, all(true, nullptr, all_roles));
}

user_list user_get_all_with_top_role(sql_connection* c, std::uint64_t viewer_id, bool all_roles)
{
    return read_list(c, all(true, &viewer_id, all_roles));
}

user_list user_get_all_with_top_role(bool all_roles)
{
    return pooled_list(all(true, nullptr, all_roles));
}

user_list user_get_all_with_top_role(std::uint64_t viewer_id, bool all_roles)
{
    return pooled_list(all(true, &viewer_id, all_roles));
}

// Ordered by user name, then id. Two users of the same name stay apart, because read_list groups
// by id.
user_list user_get_all_with_roles(sql_connection* c, bool all_roles)
{
    return read_list(c, all(false, nullptr, all_roles));
}

user_list user_get_all_with_roles(sql_connection* c, std::uint64_t viewer_id, bool all_roles)
{
    return read_list(c, all(false, &viewer_id, all_roles));
}

user_list user_get_all_with_roles(bool all_roles)
{
    return pooled_list(all(false, nullptr, all_roles));
}

user_list user_get_all_with_roles(std::uint64_t viewer_id, bool all_roles)
{
    return pooled_list(all(false, &viewer_id, all_roles));
}

// The limit counts users, since each gives one row, and it cuts after the ordering by role: the
// matches left out are those of the lowest standing.
user_list user_search_with_top_role(sql_connection* c, std::string_view text, bool all_roles)
{
    return read_list(c, search(true, text, nullptr, all_roles));
}

user_list user_search_with_top_role(sql_connection* c, std::string_view text, std::uint64_t viewer_id, bool all_roles)
{
    return read_list(c, search(true, text, &viewer_id, all_roles));
}

user_list user_search_with_top_role(std::string_view text, bool all_roles)
{
    return pooled_list(search(true, text, nullptr, all_roles));
}

user_list user_search_with_top_role(std::string_view text, std::uint64_t viewer_id, bool all_roles)
{
    return pooled_list(search(true, text, &viewer_id, all_roles));
}

// The limit picks users by name and id before their roles are joined, so the number of rows may
// exceed it while each listed user keeps all the roles the visibility term allows.
user_list user_search_with_roles(sql_connection* c, std::string_view text, bool all_roles)
{
    return read_list(c, search(false, text, nullptr, all_roles));
}

user_list user_search_with_roles(sql_connection* c, std::string_view text, std::uint64_t viewer_id, bool all_roles)
{
    return read_list(c, search(false, text, &viewer_id, all_roles));
}

user_list user_search_with_roles(std::string_view text, bool all_roles)
{
    return pooled_list(search(false, text, nullptr, all_roles));
}

user_list user_search_with_roles(std::string_view text, std::uint64_t viewer_id, bool all_roles)
{
    return pooled_list(search(false, text, &viewer_id, all_roles));
}

} // namespace tav
