/*
 * Answers who may see or manage a channel by running SQL whose visibility and permission
 * conditions come from shared text builders. Single checks ask whether a query gives a row; the
 * set reads collect ids, either from candidates the caller supplies, in chunks, or from the
 * channel's or role's own rows up to a limit. The bounded sight read gathers possible viewers
 * first and then passes them through the candidate read, so both apply the same rule. Placeholders
 * are positional, so each bind list must follow the order in its SQL text. The forms without a
 * connection lease one and call the form that takes it.
 */
#include "db/table/channel_access_table.h"

#include "core/test_hook.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/table/id_chunks.h"
#include "db/table/permission_sql.h"
#include "db/table/table_statement.h"

#include <vector>

namespace tav {
namespace {

constexpr std::string_view is_owner_sql = "SELECT 1 FROM channel WHERE id = ? AND owner_id = ?";
// The mask is bound twice, and one role must hold all of it. With mask 6, a role with permissions
// 4 gives 4 & 6 = 4 and fails, and a second role with 2 does not help it. A mask of 0 is met by
// any linked role.
constexpr std::string_view role_has_permission_sql =
    "SELECT 1 FROM channel AS c INNER JOIN channel_role AS cr ON cr.channel_id = c.id INNER JOIN role AS r ON r.id "
    "= cr.role_id WHERE c.id = ? AND (r.permissions & ?) = ?";
constexpr std::string_view permissions_sql = "SELECT r.permissions FROM role AS r INNER JOIN channel_role AS cr ON "
                                             "cr.role_id = r.id WHERE cr.channel_id = ?";

// Binds the channel, then the user and the public-channel bit twice.
const std::string& public_has_permission_sql()
{
    // Built on the first call and kept, so the returned reference stays valid; C++ makes this
    // initialization happen once even when threads race to it.
    static const std::string text =
        "SELECT 1 FROM channel AS c WHERE c.id = ? AND c.secret = 0 AND " + holds_permission_sql("?");
    return text;
}

// Binds the channel, then what sees_channel_sql binds.
const std::string& can_access_sql()
{
    static const std::string text = "SELECT 1 FROM channel AS c WHERE c.id = ? AND " + sees_channel_sql("?");
    return text;
}

// Binds the channel, then what manages_channel_sql binds.
const std::string& secret_has_permission_sql()
{
    static const std::string text =
        "SELECT 1 FROM channel AS c WHERE c.id = ? AND c.secret = 1 AND " + manages_channel_sql("?");
    return text;
}

// Binds the same values as secret_has_permission_sql; it differs in leaving out the test that the
// channel is secret, so public channels can match too.
const std::string& has_permission_sql()
{
    static const std::string text = "SELECT 1 FROM channel AS c WHERE c.id = ? AND " + manages_channel_sql("?");
    return text;
}

// Shared by the whole process; set_channel_audience_hook replaces it and channel_get_sight_among
// runs it.
test_hook<std::uint64_t, const std::set<std::uint64_t>*> audience_hook;

// Binds the channel, the channel, the `ids` candidates, then what sees_channel_sql binds of
// "u.id" (the secret-channel bit twice). A first column of 0 marks a public channel.
std::string sight_among_sql(std::size_t ids)
{
    // The two halves exclude each other by the secret flag: a public channel gives the single row
    // 0, 0 and a secret one gives a row 1, id for each candidate who sees it. For a chunk of 3 ids
    // the binds are the channel twice, the 3 ids and the secret bit twice, 7 in all.
    return "SELECT 0, 0 FROM channel WHERE id = ? AND secret = 0 UNION ALL SELECT 1, u.id FROM user AS u INNER JOIN "
           "channel AS c ON c.id = ? WHERE c.secret = 1 AND u.id IN (" +
           id_placeholders(ids) + ") AND " + sees_channel_sql("u.id");
}

constexpr std::string_view public_channel_sql = "SELECT 1 FROM channel WHERE id = ? AND secret = 0";

// Binds the role, then the `ids` candidates.
std::string role_holders_among_sql(std::size_t ids)
{
    return "SELECT user_id FROM user_role WHERE role_id = ? AND user_id IN (" + id_placeholders(ids) + ")";
}

// The reads of a bounded sight: each binds its channel or role, then the count of rows it may
// give (the bound and one more, to tell a read past it).
constexpr std::string_view secret_owner_sql = "SELECT secret, owner_id FROM channel WHERE id = ?";
constexpr std::string_view members_within_sql = "SELECT user_id FROM channel_user WHERE channel_id = ? LIMIT ?";
// A user who holds two linked roles comes out as two rows, and the LIMIT counts both.
constexpr std::string_view holders_within_sql =
    "SELECT ur.user_id FROM channel_role AS cr INNER JOIN user_role AS ur ON ur.role_id = cr.role_id WHERE "
    "cr.channel_id = ? LIMIT ?";
constexpr std::string_view role_holders_within_sql = "SELECT user_id FROM user_role WHERE role_id = ? LIMIT ?";

// "+c.secret": by the flag's index SQLite would walk every secret channel (role_table.cpp).
constexpr std::string_view role_sight_ids_sql =
    "SELECT c.id FROM channel AS c INNER JOIN channel_role AS cr ON cr.channel_id = c.id WHERE cr.role_id = ? AND "
    "+c.secret = 1 UNION SELECT c.id FROM channel AS c INNER JOIN role AS r ON r.id = ? WHERE c.owner_id = ? AND "
    "+c.secret = 1 AND (r.permissions & ?) = ?";

// Binds what sees_channel_sql binds.
const std::string& hidden_ids_sql()
{
    static const std::string text = "SELECT c.id FROM channel AS c WHERE c.secret = 1 AND NOT " + sees_channel_sql("?");
    return text;
}

// The masks the checks below bind, each twice in a row because the SQL compares (permissions &
// mask) with the mask.
constexpr auto secret = permissions::secret_channel;
constexpr auto open = permissions::public_channel;

} // namespace

bool channel_is_owner(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return query_has_row(connection, is_owner_sql, channel_id, user_id);
}

bool channel_role_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t mask)
{
    return query_has_row(connection, role_has_permission_sql, channel_id, mask, mask);
}

bool channel_role_has_permission(sql_connection* connection, std::uint64_t channel_id, const permissions& mask)
{
    return channel_role_has_permission(connection, channel_id, mask.get());
}

permissions channel_get_permissions(sql_connection* connection, std::uint64_t channel_id)
{
    const auto statement = sql_prepare_statement(connection, permissions_sql);
    bind_values(statement.get(), channel_id);
    statement->run();
    permissions result;
    // Bits are gathered across rows: roles with 1 and 4 give 5. So a mask found in this union may
    // still fail channel_role_has_permission, which wants it all in one role.
    while (statement->next())
        result.add(statement->get_uint64(0));
    return result;
}

bool channel_public_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return query_has_row(connection, public_has_permission_sql(), channel_id, user_id, open, open);
}

bool channel_can_access(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    // After the channel, sees_channel_sql takes the user four times and the secret bit twice. In
    // sight_among_sql the user is the column u.id, so there only the two bits remain to bind.
    return query_has_row(connection, can_access_sql(), channel_id, user_id, user_id, user_id, user_id, secret, secret);
}

bool channel_secret_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    // After the channel come nine values: the user with the public bit twice, the user with the
    // secret bit twice, then the user three times for owner, member and role holder.
    // channel_has_permission binds the same list, so a change in manages_channel_sql touches both.
    return query_has_row(connection, secret_has_permission_sql(), channel_id, user_id, open, open, user_id, secret,
                         secret, user_id, user_id, user_id);
}

bool channel_has_permission(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return query_has_row(connection, has_permission_sql(), channel_id, user_id, open, open, user_id, secret, secret,
                         user_id, user_id, user_id);
}

std::optional<std::set<std::uint64_t>> channel_get_sight_among(sql_connection* connection, std::uint64_t channel_id,
                                                               const std::set<std::uint64_t>& candidates)
{
    // Runs before the test for an empty set, so the hook also sees calls that ask about nobody.
    audience_hook.run(channel_id, &candidates);
    // With no candidates the statement still tells a public channel.
    if (candidates.empty())
        return query_has_row(connection, public_channel_sql, channel_id) ? std::nullopt
                                                                        : std::optional(std::set<std::uint64_t>{});
    std::set<std::uint64_t> seen;
    for (const auto& chunk : chunks_of(candidates)) {
        const auto statement = sql_prepare_statement(connection, sight_among_sql(chunk.size));
        bind_values(statement.get(), channel_id, channel_id);
        chunk.bind(statement.get());
        bind_values(statement.get(), secret, secret);
        statement->run();
        while (statement->next()) {
            // A first column of 0 is the public row. It ends the read even when earlier chunks
            // have filled `seen`, as when the channel turns public between two chunks.
            if (!statement->get_bool(0))
                return std::nullopt;
            seen.insert(statement->get_uint64(1));
        }
    }
    // Also empty when the channel does not exist, since neither half of the SQL then gives a row.
    return seen;
}

std::set<std::uint64_t> channel_get_role_holders_among(sql_connection* connection, std::uint64_t role_id,
                                                       const std::set<std::uint64_t>& candidates)
{
    std::set<std::uint64_t> holders;
    for (const auto& chunk : chunks_of(candidates)) {
        const auto statement = sql_prepare_statement(connection, role_holders_among_sql(chunk.size));
        statement->bind(role_id);
        chunk.bind(statement.get());
        for (const auto id : read_id_set(statement.get()))
            holders.insert(id);
    }
    return holders;
}

channel_sight_within channel_get_sight_within(sql_connection* connection, std::uint64_t channel_id,
                                              std::size_t limit)
{
    // Returned untouched, this means that nobody sees the channel: every_user and more are false
    // and the ids are empty.
    channel_sight_within read;
    std::uint64_t owner_id = 0;
    {
        const auto statement = sql_prepare_statement(connection, secret_owner_sql);
        statement->bind(channel_id);
        statement->run();
        // Gone: nobody sees it.
        if (!statement->next())
            return read;
        if (!statement->get_bool(0)) {
            read.every_user = true;
            return read;
        }
        owner_id = statement->get_uint64(1);
    }
    // Only these can see a secret channel; each kind is read no further than the bound.
    std::set<std::uint64_t> candidates;
    // An owner id of 0 is taken as no owner and must not become a candidate.
    if (owner_id != 0)
        candidates.insert(owner_id);
    for (const auto sql : {members_within_sql, holders_within_sql}) {
        const auto statement = sql_prepare_statement(connection, sql);
        statement->bind(channel_id);
        // The first test catches one kind of row passing the bound, the second the kinds together.
        // With limit 2, owner 9 and members 1 and 2, the two member rows are within the bound, but
        // the set holds 3 users, so `more` is set.
        if (!read_ids_within(statement.get(), limit, candidates) || candidates.size() > limit) {
            read.seen.more = true;
            return read;
        }
    }
    // Being a candidate is not enough: an owner without the secret-channel permission is dropped
    // here unless membership or a role lets them in.
    auto seen = channel_get_sight_among(connection, channel_id, candidates);
    // Made public since its flag was read.
    if (!seen)
        read.every_user = true;
    else
        read.seen.ids = std::move(*seen);
    return read;
}

bounded_ids channel_get_role_holders_within(sql_connection* connection, std::uint64_t role_id, std::size_t limit)
{
    bounded_ids read;
    const auto statement = sql_prepare_statement(connection, role_holders_within_sql);
    statement->bind(role_id);
    // Ids go straight into the result, so with `more` set they may hold a part of the holders;
    // channel_get_sight_within leaves its ids empty in that case.
    read.more = !read_ids_within(statement.get(), limit, read.ids);
    return read;
}

void set_channel_audience_hook(
    std::function<void(std::uint64_t channel_id, const std::set<std::uint64_t>* candidates)> hook)
{
    audience_hook.set(std::move(hook));
}

std::set<std::uint64_t> channel_get_role_sight_ids(sql_connection* connection, std::uint64_t user_id,
                                                   std::uint64_t role_id)
{
    // The binds are the role for the linked channels, then the role, the user and the secret bit
    // twice for the owned ones. UNION drops repeats, so a channel both linked and owned counts
    // once.
    return query_id_set(connection, role_sight_ids_sql, role_id, role_id, user_id, secret, secret);
}

std::set<std::uint64_t> channel_get_hidden_ids(sql_connection* connection, std::uint64_t user_id)
{
    return query_id_set(connection, hidden_ids_sql(), user_id, user_id, user_id, user_id, secret, secret);
}

// Pooled forms.

bool channel_is_owner(std::uint64_t channel_id, std::uint64_t user_id)
{
    // The leased connection as first argument selects the overload above, so the lambda does not
    // call this function again. The other pooled forms work the same way.
    return sql_pooled([&](sql_connection* c) { return channel_is_owner(c, channel_id, user_id); });
}

bool channel_role_has_permission(std::uint64_t channel_id, std::uint64_t mask)
{
    return sql_pooled([&](sql_connection* c) { return channel_role_has_permission(c, channel_id, mask); });
}

bool channel_role_has_permission(std::uint64_t channel_id, const permissions& mask)
{
    return channel_role_has_permission(channel_id, mask.get());
}

permissions channel_get_permissions(std::uint64_t channel_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_get_permissions(c, channel_id); });
}

bool channel_public_has_permission(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_public_has_permission(c, channel_id, user_id); });
}

bool channel_can_access(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_can_access(c, channel_id, user_id); });
}

bool channel_secret_has_permission(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_secret_has_permission(c, channel_id, user_id); });
}

bool channel_has_permission(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_has_permission(c, channel_id, user_id); });
}

} // namespace tav
