#include "db/table/permission_sql.h"

namespace tav {
namespace {

// A direct member of the channel `c` or the holder of a role linked to it. Tests of
// existence, never scalar subqueries: a user holding two roles linked to one channel makes
// the second one yield two rows, which MariaDB refuses as a scalar.
std::string member_sql(const std::string& user)
{
    return "EXISTS ( SELECT 1 FROM channel_user WHERE channel_id = c.id AND user_id = " + user +
           " ) OR EXISTS ( SELECT 1 FROM channel_role AS cr INNER JOIN user_role AS ur ON ur.role_id = cr.role_id "
           "WHERE cr.channel_id = c.id AND ur.user_id = " +
           user + " )";
}

} // namespace

std::string holds_permission_sql(std::string_view user)
{
    return "EXISTS ( SELECT 1 FROM role AS pr WHERE ( pr.id = 1 OR pr.id IN ( SELECT pur.role_id FROM user_role AS "
           "pur WHERE pur.user_id = " +
           std::string(user) + " ) ) AND (pr.permissions & ?) = ? )";
}

std::string sees_channel_sql(std::string_view user)
{
    const std::string who(user);
    return "( c.secret = 0 OR ( c.secret = 1 AND ( " + member_sql(who) + " OR ( c.owner_id = " + who + " AND " +
           holds_permission_sql(who) + " ) ) ) )";
}

std::string manages_channel_sql(std::string_view user)
{
    const std::string who(user);
    return "( ( c.secret = 0 AND " + holds_permission_sql(who) + " ) OR ( c.secret = 1 AND " +
           holds_permission_sql(who) + " AND ( c.owner_id = " + who + " OR " + member_sql(who) + " ) ) )";
}

} // namespace tav
