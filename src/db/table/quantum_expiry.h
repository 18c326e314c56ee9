// The queries of the periodic sweep that ends quantum conversations nobody refreshed: the
// stored files of expired conversations (read before the delete, which removes their rows),
// the delete itself (texts, files, mentions and members go with it by cascade) and the
// members whose own row has gone stale. "Expired" means `modified` strictly older than now
// minus the age; a NULL `modified` never expires. Each runs on the caller's leased
// connection, outside any transaction, and throws sql_exception on failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tav {

class sql_connection;

// A member whose own row has gone stale.
struct expired_member
{
    std::uint64_t quantum_id = 0;
    std::uint64_t user_id = 0;
};

// The stored digests (file, then preview) of the attachments of expired conversations.
std::vector<std::string> select_expired_quantum_files(sql_connection* connection, std::uint64_t minutes);
// The number of quantum rows deleted.
int delete_expired_quanta(sql_connection* connection, std::uint64_t minutes);
// The stale members of conversations that still exist.
std::vector<expired_member> select_expired_quantum_users(sql_connection* connection, const std::uint64_t& minutes);

// The same against a given current time (milliseconds since the Unix epoch).
std::vector<std::string> select_expired_quantum_files(sql_connection* connection, std::uint64_t minutes,
                                                      std::int64_t now_ms);
int delete_expired_quanta(sql_connection* connection, std::uint64_t minutes, std::int64_t now_ms);
std::vector<expired_member> select_expired_quantum_users(sql_connection* connection, const std::uint64_t& minutes,
                                                         std::int64_t now_ms);

} // namespace tav
