// Quantum conversations (quantum) and their members (quantum_user). Each use of a
// conversation refreshes its `modified` and each member's own, which the periodic sweep
// compares with its cutoff. Deleting a conversation deletes its members, texts, files and
// mentions by cascade. Each takes the caller's leased connection; the forms without one
// lease their own for the call. A database failure throws sql_exception.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class sql_connection;
class user_data;

// Creates the conversation with the requester's id, or refreshes its `modified`; answers
// the id (0 when no row comes back).
std::uint64_t quantum_upsert(sql_connection* connection, std::uint64_t quantum_id);
std::uint64_t quantum_upsert(std::uint64_t quantum_id);
std::uint32_t quantum_remove_all(sql_connection* connection);
std::uint32_t quantum_remove_all();
// Deletes the conversation with everything that hangs on it; answers 0 or 1.
std::uint32_t quantum_remove(sql_connection* connection, std::uint64_t quantum_id);
// Its creation time (milliseconds); 0 when there is no such conversation.
std::uint64_t quantum_get_created(sql_connection* connection, std::uint64_t quantum_id);
// Stamps `modified` of the conversation; answers the rows changed.
std::uint32_t quantum_touch(sql_connection* connection, std::uint64_t quantum_id, std::uint64_t modified);
// Stamps `modified` of the membership; answers the rows changed (0 for a non-member).
std::uint32_t quantum_user_touch(sql_connection* connection, std::uint64_t quantum_id, std::uint64_t user_id,
                                 std::uint64_t modified);

// Adds the member or refreshes its `modified`; the conversation and user must exist.
std::uint32_t quantum_user_upsert(sql_connection* connection, std::uint64_t quantum_id, std::uint64_t user_id);
std::uint32_t quantum_user_upsert(std::uint64_t quantum_id, std::uint64_t user_id);
std::uint32_t quantum_user_remove(sql_connection* connection, std::uint64_t quantum_id, std::uint64_t user_id);
std::uint32_t quantum_user_remove(std::uint64_t quantum_id, std::uint64_t user_id);
std::vector<std::uint64_t> quantum_user_get_user_ids(sql_connection* connection, std::uint64_t quantum_id);
std::vector<std::uint64_t> quantum_user_get_user_ids(std::uint64_t quantum_id);
// The most members a listing reads: each with ~4.2 KB of public keys, more than one answer
// holds.
inline constexpr std::uint64_t quantum_users_limit = 256;
// The first `quantum_users_limit` members by name, those without a name last; never marked
// owner.
std::vector<std::shared_ptr<user_data>> quantum_user_get_users(sql_connection* connection, std::uint64_t quantum_id);
std::vector<std::shared_ptr<user_data>> quantum_user_get_users(std::uint64_t quantum_id);
// The same without user_id.
std::vector<std::shared_ptr<user_data>> quantum_user_get_users(sql_connection* connection, std::uint64_t quantum_id,
                                                               std::uint64_t user_id);
std::vector<std::shared_ptr<user_data>> quantum_user_get_users(std::uint64_t quantum_id, std::uint64_t user_id);

} // namespace tav
