// Owns one hiredis reply and frees it when it goes. Commands travel as argument vectors,
// so a value with spaces or '%' in it stays one binary-safe argument. Internal to the Redis
// client's .cpp files.
#pragma once

#include <span>
#include <string_view>

struct redisContext;
struct redisReply;

namespace tav {

class redis_reply
{
public:
    redis_reply() = default;
    // Sends the arguments as one command and waits for its reply; the reply is null when the
    // connection failed (the context then carries the error). Throws on a null context.
    redis_reply(redisContext* context, std::span<const std::string_view> args);
    ~redis_reply();

    redis_reply(redis_reply&& other) noexcept : reply_(other.reply_) { other.reply_ = nullptr; }
    redis_reply& operator=(redis_reply&& other) noexcept;
    redis_reply(const redis_reply&) = delete;
    redis_reply& operator=(const redis_reply&) = delete;

    // Writes the command to the context's output buffer without waiting (pipelining).
    static void append(redisContext* context, std::span<const std::string_view> args);
    // Reads the next pending reply; null when the connection failed.
    static redis_reply next(redisContext* context);

    redisReply* get() const { return reply_; }
    redisReply* operator->() const { return reply_; }
    explicit operator bool() const { return reply_ != nullptr; }

private:
    redisReply* reply_ = nullptr;
};

} // namespace tav
