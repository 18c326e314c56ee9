/*
 * Sends argument vectors through hiredis and owns what comes back. The constructor sends and waits
 * in one step, while append queues commands whose replies are then read by one call of next each,
 * in the order queued. An error reply from the server is held like any other and throws nothing
 * here.
 */
#include "db/redis/redis_reply.h"

#include "db/redis/redis_exception.h"

#include <hiredis/hiredis.h>

#include <limits>
#include <vector>

namespace tav {

namespace {

redisContext* require(redisContext* context)
{
    if (!context)
        throw redis_exception(std::string_view("Null redisContext"));
    return context;
}

// Pointers and lengths in parallel, as hiredis takes them. The pointers lead into the caller's
// texts, which must stay alive until the call returns.
struct argv
{
    explicit argv(std::span<const std::string_view> args)
    {
        // Keeps the narrowing to int in count() exact.
        if (args.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw redis_exception(std::string_view("Too many command arguments"));
        data.reserve(args.size());
        sizes.reserve(args.size());
        for (const auto& arg : args)
        {
            // hiredis reads `sizes`, never past them, so an empty view's null data is fine.
            data.push_back(arg.data() ? arg.data() : "");
            sizes.push_back(arg.size());
        }
    }
    int count() const { return static_cast<int>(data.size()); }

    std::vector<const char*> data;
    std::vector<std::size_t> sizes;
};

} // namespace

redis_reply::redis_reply(redisContext* context, std::span<const std::string_view> args)
{
    argv v(args);
    reply_ = static_cast<redisReply*>(redisCommandArgv(require(context), v.count(), v.data.data(), v.sizes.data()));
}

redis_reply::~redis_reply()
{
    if (reply_)
        freeReplyObject(reply_);
}

redis_reply& redis_reply::operator=(redis_reply&& other) noexcept
{
    // Without this test a self-move would free the reply and end up empty.
    if (this != &other)
    {
        if (reply_)
            freeReplyObject(reply_);
        reply_ = other.reply_;
        other.reply_ = nullptr;
    }
    return *this;
}

void redis_reply::append(redisContext* context, std::span<const std::string_view> args)
{
    argv v(args);
    if (redisAppendCommandArgv(require(context), v.count(), v.data.data(), v.sizes.data()) != REDIS_OK)
    {
        // Throws the context's own error if it has one; the general message below covers the rest.
        redis_object::check(context);
        throw redis_exception(std::string_view("Unable to queue command"));
    }
}

redis_reply redis_reply::next(redisContext* context)
{
    void* raw = nullptr;
    // On failure raw stays null, so the result is an empty reply.
    redisGetReply(require(context), &raw);
    redis_reply reply;
    reply.reply_ = static_cast<redisReply*>(raw);
    return reply;
}

} // namespace tav
