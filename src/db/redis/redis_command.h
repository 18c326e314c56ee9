// The Redis commands the server uses, run on a connection that the caller keeps alive
// (normally through a redis_connection_proxy) and uses from one thread. Keys and values
// travel as separate binary-safe arguments, never as command text. Failures throw
// redis_exception; `get` alone reports every failure as an empty result.
#pragma once

#include "db/redis/redis_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tav {

class redis_connection;

class redis_command : public redis_object
{
public:
    explicit redis_command(redis_connection* connection) : connection_(connection) {}
    explicit redis_command(const std::shared_ptr<redis_connection>& connection) : connection_(connection.get()) {}

    // The value's bytes; empty for a missing key, a key of another type or any failure.
    std::string get(std::string_view key);
    bool exists(std::string_view key);
    // SET and EXPIRE in one round trip (not atomic).
    void set(std::string_view key, std::string_view value, std::int32_t seconds);
    void expire(std::string_view key, std::int32_t seconds);
    void del(std::string_view key);
    // RPUSH of every value and EXPIRE in one round trip; an empty list sends nothing.
    void rpush(std::string_view key, const std::vector<std::string>& values, std::int32_t seconds);
    // HSET of every field and EXPIRE in one round trip; an empty map sends nothing.
    void hset(std::string_view key, const std::unordered_map<std::string, std::string>& fields, std::int32_t seconds);

    // Every key of the selected database (KEYS *): blocks the server while it runs.
    std::vector<std::string> keys();
    // The keys matching a glob pattern, walked with SCAN so that the server is not blocked.
    std::vector<std::string> scan(std::string_view pattern);
    std::vector<std::string> lrange(std::string_view key);
    // Field to value; a later duplicate field wins.
    std::unordered_map<std::string, std::string> hgetall(std::string_view key);

    // A command line of the caller's own words (see redis_connection::execute).
    void execute(std::string_view line);
    // Reads and checks the next reply pending on the connection.
    void get_reply();

    redisContext* context() const;

private:
    void pipeline(const std::vector<std::string_view>& first, std::string_view key, std::int32_t seconds);

    redis_connection* connection_ = nullptr;
};

// Escapes the glob characters of a text so that SCAN MATCH takes it literally.
std::string redis_escape_pattern(std::string_view text);

} // namespace tav
