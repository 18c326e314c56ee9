// The shared body of the two access-list tables (user_blacklist, user_whitelist): rows of a
// unique user hash, stored as a blob, and the time it was listed. Used by their units only.
// On the caller's leased connection; throws sql_exception.
#pragma once

#include "db/sql_name.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class sql_connection;

// Lists the hash, or moves `created` of its row to now; answers the row's id.
std::uint64_t hash_list_add(sql_connection* connection, sql_name table, std::string_view hash);
// Answers the removed rows: 1 when the hash was listed, else 0.
std::uint32_t hash_list_remove(sql_connection* connection, sql_name table, std::string_view hash);
// Every listed hash, in the order the rows arrive.
std::vector<std::string> hash_list_get_hashes(sql_connection* connection, sql_name table);

} // namespace tav
