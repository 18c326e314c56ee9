// Session rows in Redis, each one string value under the store's key prefix followed by the
// row's key, expiring 900 seconds after it was last stored or refreshed. Every function takes
// its own lease from the process-wide Redis pool and may be called from any thread.
//
// The stored value is eight MessagePack objects one after another, no array around them:
// id, port, address text, text1 .. text5, each in its shortest form. Other readers depend on
// this layout: never reorder or widen it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class session_row;

inline constexpr std::int32_t session_store_expiry_seconds = 900;

// The prefix that every session row's Redis key starts with; listing and flushing touch only
// keys under it. Set it at start-up, before the store is used.
std::string session_store_prefix();
void session_store_set_prefix(std::string_view prefix);

// The value as stored; throws msgpack's "container size overflow" for a text of 2^32 bytes
// or more.
std::string session_store_pack(const session_row& row);
// Reads the eight objects (bytes after them are ignored); throws msgpack's errors
// ("insufficient bytes", "parse error", its type error) or the address parser's.
std::shared_ptr<session_row> session_store_unpack(std::string_view key, std::string_view value);

// Stores the row and (re)starts its expiry. Throws when the lease or a command fails.
void session_store_set(const session_row& row);
// The row, or an empty pointer for an empty key, a missing or expired row, or a value that
// cannot be read (logged). Throws when no lease can be had.
std::shared_ptr<session_row> session_store_get(std::string_view key);
// Every row under the prefix, an empty entry for one that cannot be read. Failures are logged
// and end the list early; it never throws.
std::vector<std::shared_ptr<session_row>> session_store_get_all();
// Throws when no lease can be had; a failing command is logged and answers false.
bool session_store_exists(std::string_view key);
// Restarts the row's expiry. Throws when no lease can be had; a failing command is logged.
void session_store_expire(std::string_view key);
void session_store_remove(std::string_view key);
// Removes every row under the prefix, and nothing else on the server.
void session_store_flush();

} // namespace tav
