// Channels as records (plain, or with the reader's muted flag), the membership writes
// (a role linked to a channel makes its holders members of a secret channel; a user row
// makes one direct member), and what a channel holds: its roles, its rooms with the
// reader's state and unread counters, and its direct members. Who may see or manage a
// channel is decided in channel_access_table.h. Each takes the caller's leased connection;
// the forms without one lease their own for the call. The writes join whatever transaction
// the caller began. A database failure throws sql_exception.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class channel_data;
class role_data;
class room_data;
class sql_connection;
class user_data;

// Empty when there is no such channel. The forms without a user never set `muted`.
std::shared_ptr<channel_data> channel_get(sql_connection* connection, std::uint64_t channel_id);
std::shared_ptr<channel_data> channel_get(std::uint64_t channel_id);
std::shared_ptr<channel_data> channel_get(sql_connection* connection, std::uint64_t channel_id,
                                          std::uint64_t user_id);
std::shared_ptr<channel_data> channel_get(std::uint64_t channel_id, std::uint64_t user_id);
// Every channel, whoever may see it (for administrators).
std::vector<std::shared_ptr<channel_data>> channel_get_all(sql_connection* connection);
std::vector<std::shared_ptr<channel_data>> channel_get_all();
std::vector<std::shared_ptr<channel_data>> channel_get_all(sql_connection* connection, std::uint64_t user_id);
std::vector<std::shared_ptr<channel_data>> channel_get_all(std::uint64_t user_id);

// Adds the pair, or refreshes its `created`; answers the rows changed.
std::uint32_t channel_role_upsert(sql_connection* connection, std::uint64_t channel_id, std::uint64_t role_id);
std::uint32_t channel_role_upsert(std::uint64_t channel_id, std::uint64_t role_id);
std::int32_t channel_role_remove(sql_connection* connection, std::uint64_t channel_id, std::uint64_t role_id);
std::int32_t channel_role_remove(std::uint64_t channel_id, std::uint64_t role_id);
std::uint32_t channel_user_upsert(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id);
std::uint32_t channel_user_upsert(std::uint64_t channel_id, std::uint64_t user_id);
std::int32_t channel_user_remove(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id);
std::int32_t channel_user_remove(std::uint64_t channel_id, std::uint64_t user_id);

// The roles linked to the channel, by name; the owner flag marks roles user_id owns.
std::vector<std::shared_ptr<role_data>> channel_get_roles(sql_connection* connection, std::uint64_t channel_id,
                                                          std::uint64_t user_id);
std::vector<std::shared_ptr<role_data>> channel_get_roles(std::uint64_t channel_id, std::uint64_t user_id);
// The channel's rooms with user_id's muted flag, last read text and unread counters (texts
// and mentions of the user above the last read one); the owner flag marks user_id's rooms.
std::vector<std::shared_ptr<room_data>> channel_get_rooms(sql_connection* connection, std::uint64_t channel_id,
                                                          std::uint64_t user_id);
std::vector<std::shared_ptr<room_data>> channel_get_rooms(std::uint64_t channel_id, std::uint64_t user_id);
std::vector<std::shared_ptr<room_data>> channel_get_rooms(sql_connection* connection, std::uint64_t channel_id);
std::vector<std::shared_ptr<room_data>> channel_get_rooms(std::uint64_t channel_id);
// The direct members, by name: with user_id's muted flag toward each and its own record
// marked owner, or without.
std::vector<std::shared_ptr<user_data>> channel_get_users(sql_connection* connection, std::uint64_t channel_id,
                                                          std::uint64_t user_id);
std::vector<std::shared_ptr<user_data>> channel_get_users(std::uint64_t channel_id, std::uint64_t user_id);
std::vector<std::shared_ptr<user_data>> channel_get_users(sql_connection* connection, std::uint64_t channel_id);
std::vector<std::shared_ptr<user_data>> channel_get_users(std::uint64_t channel_id);

} // namespace tav
