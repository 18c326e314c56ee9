// What a user chose or reached toward a channel, a room, another user or the whole server:
// the muted flag, and the id of the newest text read there, which only moves forward. Each
// write creates the state row when it does not exist. Each takes the caller's leased
// connection; the forms without one lease their own for the call. The target must exist
// (foreign keys). A database failure throws sql_exception.
#pragma once

#include <cstdint>
#include <optional>

namespace tav {

class sql_connection;

std::uint32_t user_channel_state_upsert_muted(sql_connection* connection, std::uint64_t owner_id,
                                              std::uint64_t channel_id, bool muted);
std::uint32_t user_channel_state_upsert_muted(std::uint64_t owner_id, std::uint64_t channel_id, bool muted);
std::uint32_t user_room_state_upsert_muted(sql_connection* connection, std::uint64_t owner_id, std::uint64_t room_id,
                                           bool muted);
std::uint32_t user_room_state_upsert_muted(std::uint64_t owner_id, std::uint64_t room_id, bool muted);
std::uint32_t user_user_state_upsert_muted(sql_connection* connection, std::uint64_t owner_id, std::uint64_t user_id,
                                           bool muted);
std::uint32_t user_user_state_upsert_muted(std::uint64_t owner_id, std::uint64_t user_id, bool muted);
std::uint32_t user_server_state_upsert_muted(sql_connection* connection, std::uint64_t owner_id, bool muted);
std::uint32_t user_server_state_upsert_muted(std::uint64_t owner_id, bool muted);

// Stores last_read_id unless the stored one is already greater.
std::uint32_t user_channel_state_upsert_last_read_id(sql_connection* connection, std::uint64_t owner_id,
                                                     std::uint64_t channel_id, std::uint64_t last_read_id);
std::uint32_t user_channel_state_upsert_last_read_id(std::uint64_t owner_id, std::uint64_t channel_id,
                                                     std::uint64_t last_read_id);
std::uint32_t user_room_state_upsert_last_read_id(sql_connection* connection, std::uint64_t owner_id,
                                                  std::uint64_t room_id, std::uint64_t last_read_id);
std::uint32_t user_room_state_upsert_last_read_id(std::uint64_t owner_id, std::uint64_t room_id,
                                                  std::uint64_t last_read_id);
std::uint32_t user_user_state_upsert_last_read_id(sql_connection* connection, std::uint64_t owner_id,
                                                  std::uint64_t user_id, std::uint64_t last_read_id);
std::uint32_t user_user_state_upsert_last_read_id(std::uint64_t owner_id, std::uint64_t user_id,
                                                  std::uint64_t last_read_id);

// The caller's own state toward a channel, as sent: each given value replaces the stored one
// (a lower last_read_id too; 0 stores NULL), the others keep theirs (NULL in a new row).
std::uint32_t user_channel_state_upsert(sql_connection* connection, std::uint64_t owner_id, std::uint64_t channel_id,
                                        std::optional<std::uint64_t> last_read_id, std::optional<bool> muted);
// The same toward a room, and toward another user.
std::uint32_t user_room_state_upsert(sql_connection* connection, std::uint64_t owner_id, std::uint64_t room_id,
                                     std::optional<std::uint64_t> last_read_id, std::optional<bool> muted);
std::uint32_t user_user_state_upsert(sql_connection* connection, std::uint64_t owner_id, std::uint64_t user_id,
                                     std::optional<std::uint64_t> last_read_id, std::optional<bool> muted);

} // namespace tav
