// The whitelist of user hashes (user_whitelist). The whitelist set of the sessions layer
// is loaded from this table at start-up; the commands that call these keep the two in step.
// On the caller's leased connection, or pooled. The hash is the raw user hash (not its
// base-58 text). Throws sql_exception.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class sql_connection;

// Lists the hash, or refreshes the time of its existing row; answers the row's id.
std::uint64_t user_whitelist_add(sql_connection* connection, std::string_view hash);
std::uint64_t user_whitelist_add(std::string_view hash);

// Answers 1 when the hash was listed and is now removed, 0 when it was not listed.
std::uint32_t user_whitelist_remove(sql_connection* connection, std::string_view hash);
std::uint32_t user_whitelist_remove(std::string_view hash);

// Every listed hash, raw, in the order the rows arrive (the start-up load of the set).
std::vector<std::string> user_whitelist_get_hashes(sql_connection* connection);

} // namespace tav
