// Every failure of the Redis client: a numeric code (hiredis's error code, or the reply type
// 6 for a server error) and a message. Server error texts are kept exactly as sent.
#pragma once

#include "db/redis/redis_object.h"

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class redis_exception : public redis_object, public std::exception
{
public:
    explicit redis_exception(std::int32_t code) : code_(code) {}
    redis_exception(std::int32_t code, std::string message) : code_(code), message_(std::move(message)) {}
    // "redis: " and hiredis's error text, with its error code.
    explicit redis_exception(const redisContext* context);
    // "redis: " and the reply's text, with the reply's type as code.
    explicit redis_exception(const redisReply* reply);
    // "redis: " and the text, code 0.
    explicit redis_exception(std::string_view text) : message_("redis: " + std::string(text)) {}

    std::int32_t code() const { return code_; }
    bool has_code() const { return code_ != 0; }
    bool has_message() const { return !message_.empty(); }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::int32_t code_ = 0;
    std::string message_;
};

// The code in decimal, then one space and the message when there is one.
std::ostream& operator<<(std::ostream& out, const redis_exception& e);

} // namespace tav
