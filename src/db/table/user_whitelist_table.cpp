/*
 * Names the user_whitelist table for the shared hash_list functions, which do the actual work. The
 * pooled forms call the connection form of the same name on a leased connection, so the table name
 * is written only in the connection forms, once in each.
 */
#include "db/table/user_whitelist_table.h"

#include "db/sql_pooled.h"
#include "db/table/hash_list_table.h"

namespace tav {

std::uint64_t user_whitelist_add(sql_connection* connection, std::string_view hash)
{
    return hash_list_add(connection, "user_whitelist", hash);
}

std::uint64_t user_whitelist_add(std::string_view hash)
{
    return sql_pooled([&](sql_connection* connection) { return user_whitelist_add(connection, hash); });
}

std::uint32_t user_whitelist_remove(sql_connection* connection, std::string_view hash)
{
    return hash_list_remove(connection, "user_whitelist", hash);
}

std::uint32_t user_whitelist_remove(std::string_view hash)
{
    return sql_pooled([&](sql_connection* connection) { return user_whitelist_remove(connection, hash); });
}

std::vector<std::string> user_whitelist_get_hashes(sql_connection* connection)
{
    return hash_list_get_hashes(connection, "user_whitelist");
}

} // namespace tav
