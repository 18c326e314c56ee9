// Idle Redis connections for reuse, last returned first out, with the settings that new
// connections are made with. Any thread may pop and push; `configure` takes no lock and must
// run before the pool is shared. There is no upper bound: one connection per concurrent lease.
#pragma once

#include "db/redis/redis_object.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace tav {

class redis_connection;

class redis_connection_pool : public redis_object
{
public:
    static constexpr std::uint16_t default_port = 6379;
    static constexpr std::int32_t default_timeout_seconds = 1;

    // Settings from REDIS_HOST, REDIS_PASSWORD, REDIS_PORT and REDIS_TIMEOUT_SECONDS. Makes no
    // connection; an empty variable counts as unset. Throws redis_exception naming the variable when a port is not a whole number
    // from 1 to 65535 or a time-out not a whole number of seconds of at least 1.
    redis_connection_pool();
    // Throws redis_exception for a time-out below 1 second.
    redis_connection_pool(std::string host, std::string password, std::uint16_t port, std::int32_t timeout_seconds);
    ~redis_connection_pool() override;

    redis_connection_pool(const redis_connection_pool&) = delete;
    redis_connection_pool& operator=(const redis_connection_pool&) = delete;

    // Replaces the settings for connections made from now on; throws like the constructor.
    void configure(std::string host, std::string password, std::uint16_t port, std::int32_t timeout_seconds);

    // The most recently returned idle connection, or a new one made outside the lock; a failing
    // connect throws and leaves the pool unchanged.
    std::shared_ptr<redis_connection> pop();
    void push(std::shared_ptr<redis_connection> connection);

    bool empty() const;
    std::size_t size() const;
    void clear();

    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    std::int32_t timeout() const { return timeout_; }

private:
    mutable std::shared_mutex mutex_;
    std::list<std::shared_ptr<redis_connection>> idle_;
    std::string host_;
    std::string password_;
    std::uint16_t port_ = default_port;
    std::int32_t timeout_ = default_timeout_seconds;
};

// Parses a port setting: optional surrounding spaces, then a whole number from 1 to 65535.
// Throws redis_exception naming `name` otherwise.
std::uint16_t redis_parse_port(std::string_view name, std::string_view text);
// Parses a time-out setting in seconds: a whole number of at least 1.
std::int32_t redis_parse_timeout(std::string_view name, std::string_view text);

// The process-wide pool, built from the environment on the first call. Start-up calls it
// once so that a bad setting stops the server with its message; it makes no connection.
redis_connection_pool& redis_get_pool();

} // namespace tav
