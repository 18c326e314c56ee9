// One blocking hiredis connection, authenticated when it is made. Owned by shared pointers
// (the pool's idle list, a lease); used by one thread at a time, the holder of its lease.
// Every failure throws redis_exception; a connection whose context carries an error stays
// failed until `open` is called again.
#pragma once

#include "db/redis/redis_object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class redis_connection : public redis_object
{
public:
    redis_connection() = default;
    // Connects with `timeout_seconds` for the connect and for every command, then sends AUTH
    // when a password is set.
    redis_connection(std::string_view host, std::string_view password, std::uint16_t port, std::int32_t timeout_seconds);
    ~redis_connection() override;

    redis_connection(const redis_connection&) = delete;
    redis_connection& operator=(const redis_connection&) = delete;

    bool valid() const override { return context_ != nullptr; }

    // Drops the current context, if any, and connects as the constructor does.
    void open(std::string_view host, std::string_view password, std::uint16_t port, std::int32_t timeout_seconds);
    void close();

    // Sends a command line of the caller's own words, split at runs of spaces; '%' is an
    // ordinary character. Outside values never go here: they travel as separate arguments
    // through redis_command. Throws on an empty line or an error reply.
    void execute(std::string_view line);

    bool has_error() const;
    int error() const;
    redisContext* context() const { return context_; }

private:
    redisContext* context_ = nullptr;
};

} // namespace tav
