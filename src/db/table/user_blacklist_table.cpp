/*
 * Keeps the hashes of the user_blacklist table by handing each call to the shared hash-list
 * functions with that table name; the forms without a connection run the same call on one lent by
 * sql_pooled.
 */
#include "db/table/user_blacklist_table.h"

#include "db/sql_pooled.h"
#include "db/table/hash_list_table.h"

namespace tav {

std::uint64_t user_blacklist_add(sql_connection* connection, std::string_view hash)
{
    return hash_list_add(connection, "user_blacklist", hash);
}

std::uint64_t user_blacklist_add(std::string_view hash)
{
    return sql_pooled([&](sql_connection* connection) { return user_blacklist_add(connection, hash); });
}

std::uint32_t user_blacklist_remove(sql_connection* connection, std::string_view hash)
{
    return hash_list_remove(connection, "user_blacklist", hash);
}

std::uint32_t user_blacklist_remove(std::string_view hash)
{
    return sql_pooled([&](sql_connection* connection) { return user_blacklist_remove(connection, hash); });
}

// Has no pooled form here, so the caller brings the connection.
std::vector<std::string> user_blacklist_get_hashes(sql_connection* connection)
{
    return hash_list_get_hashes(connection, "user_blacklist");
}

} // namespace tav
