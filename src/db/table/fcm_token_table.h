// Push tokens of client devices (fcm_token): registering and removing them, and choosing
// the tokens to which a new text is pushed. Only platforms 1 and 2 of active users are ever
// chosen. A recipient who muted the sender, the room, the channel or the whole server is left out;
// a token registered by several users is pushed once, for the one who registered or
// refreshed it last. Each takes the caller's leased connection; the forms without one lease
// their own for the call. A database failure throws sql_exception.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class sql_connection;

// One token a new text is pushed to, with what the push needs of the user who holds it.
struct push_token
{
    std::string token;
    std::string ed25519_public_key; // raw bytes
    std::string hash;               // the user's, raw bytes
    std::uint64_t user_id = 0;
    std::uint8_t platform = 0;
};

// The most tokens one device of a user keeps: its push service replaces a device's token now
// and then, and the replaced one is dead; two leave room for a device registered with two
// services. The device is the id that every message of it carries.
inline constexpr std::uint64_t fcm_tokens_per_device = 2;
// The most devices of a user whose tokens are kept: the device ids are the client's own
// choice, so one user cannot grow the table or the pushes of every text without bound.
inline constexpr std::uint64_t fcm_devices_per_user = 8;

// Registers the token of the user's device, or refreshes its `modified`, platform and device,
// as registered at `registered` (milliseconds since the Unix epoch, when the registration was
// answered): a row registered later keeps its own, so whoever registered a token last ranks
// newest however late an earlier registration is written. Then drops that device's tokens
// beyond the `fcm_tokens_per_device` most recently registered or refreshed, and the tokens of
// the user's devices beyond the `fcm_devices_per_user` most recently heard of, so one device's
// tokens never push out another's while the user keeps few devices. All or nothing, in the
// caller's transaction or one of its own. Answers the row id (0 when none comes back).
std::uint64_t fcm_token_upsert(sql_connection* connection, std::string_view token, std::uint64_t user_id,
                               std::uint32_t device_id, std::uint8_t platform, std::uint64_t registered);
std::uint64_t fcm_token_upsert(std::string_view token, std::uint64_t user_id, std::uint32_t device_id,
                               std::uint8_t platform, std::uint64_t registered);
// For every user that registered it; answers the rows deleted.
std::int32_t fcm_token_remove(sql_connection* connection, std::string_view token);
std::int32_t fcm_token_remove(std::string_view token);
// Every token of the user (a removed user's devices get nothing more); answers the rows
// deleted.
std::int32_t fcm_token_remove_user(sql_connection* connection, std::uint64_t user_id);

// The receiver's tokens for a direct text from sender_id.
std::vector<push_token> fcm_token_get_user_tokens(sql_connection* connection, std::uint64_t user_id,
                                                  std::uint64_t sender_id);
std::vector<push_token> fcm_token_get_user_tokens(std::uint64_t user_id, std::uint64_t sender_id);
// The tokens for a text of a room of a public channel. The sender is not left out.
std::vector<push_token> fcm_token_get_room_tokens(sql_connection* connection, std::uint64_t channel_id,
                                                  std::uint64_t room_id, std::uint64_t sender_id);
std::vector<push_token> fcm_token_get_room_tokens(std::uint64_t channel_id, std::uint64_t room_id,
                                                  std::uint64_t sender_id);
// The same kept to the users who may see the room's channel, by the rule of every channel
// check (channel_access_table.h): for a room of a secret channel.
std::vector<push_token> fcm_token_get_secret_room_tokens(sql_connection* connection, std::uint64_t channel_id,
                                                         std::uint64_t room_id, std::uint64_t sender_id);
std::vector<push_token> fcm_token_get_secret_room_tokens(std::uint64_t channel_id, std::uint64_t room_id,
                                                         std::uint64_t sender_id);

} // namespace tav
