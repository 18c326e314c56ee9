/*
 * Each command is built as a list of string views, sent on the borrowed connection's context
 * through redis_reply, checked, and its reply turned into standard strings and containers. The
 * writes that carry a lifetime share one path, pipeline, which queues the command and an EXPIRE
 * together and then reads both replies in the same order. Since arguments are views, the strings
 * behind them have to live until the command has been handed over.
 */
#include "db/redis/redis_command.h"

#include "db/redis/redis_connection.h"
#include "db/redis/redis_exception.h"
#include "db/redis/redis_reply.h"

#include <hiredis/hiredis.h>

#include <unordered_set>

namespace tav {

namespace {

// Copies by length, so zero bytes inside a value survive. A null reply, or one without text such
// as an integer or nil, gives an empty string.
std::string text_of(const redisReply* reply)
{
    return reply && reply->str ? std::string(reply->str, reply->len) : std::string();
}

// A null or non-array reply gives an empty list, so this may run before the reply is checked.
// Elements without text become empty strings and keep their positions.
std::vector<std::string> texts_of(const redisReply* reply)
{
    std::vector<std::string> texts;
    if (reply && reply->type == REDIS_REPLY_ARRAY)
    {
        texts.reserve(reply->elements);
        for (std::size_t i = 0; i < reply->elements; ++i)
            texts.push_back(text_of(reply->element[i]));
    }
    return texts;
}

} // namespace

redisContext* redis_command::context() const
{
    return connection_ ? connection_->context() : nullptr;
}

std::string redis_command::get(std::string_view key)
{
    const std::vector<std::string_view> args{"GET", key};
    try
    {
        redis_reply reply(context(), args);
        // A nil reply for a missing key and an error reply for a key of another type both fail
        // this test and fall through to the empty result.
        if (reply && reply->type == REDIS_REPLY_STRING)
            return text_of(reply.get());
    }
    catch (const redis_exception&)
    {
    }
    return {};
}

bool redis_command::exists(std::string_view key)
{
    const std::vector<std::string_view> args{"EXISTS", key};
    redis_reply reply(context(), args);
    check(reply.get());
    return reply->type == REDIS_REPLY_INTEGER && reply->integer != 0;
}

void redis_command::pipeline(const std::vector<std::string_view>& first, std::string_view key, std::int32_t seconds)
{
    // Named rather than passed as a temporary, because the argument list holds just a view of it.
    const auto seconds_text = std::to_string(seconds);
    const std::vector<std::string_view> second{"EXPIRE", key, seconds_text};
    auto* c = context();
    redis_reply::append(c, first);
    redis_reply::append(c, second);
    // Both replies are read before either is checked, so an error in the first leaves no
    // reply pending for the connection's next lessee.
    const auto first_reply = redis_reply::next(c);
    const auto second_reply = redis_reply::next(c);
    // When both commands fail, the first error is the one thrown. EXPIRE has been sent by then
    // whatever became of the first command.
    check(first_reply.get());
    check(second_reply.get());
}

void redis_command::set(std::string_view key, std::string_view value, std::int32_t seconds)
{
    // For key k, value v and 60 seconds this sends SET k v, then EXPIRE k 60.
    pipeline({"SET", key, value}, key, seconds);
}

void redis_command::expire(std::string_view key, std::int32_t seconds)
{
    const auto seconds_text = std::to_string(seconds);
    const std::vector<std::string_view> args{"EXPIRE", key, seconds_text};
    redis_reply reply(context(), args);
    check(reply.get());
}

void redis_command::del(std::string_view key)
{
    const std::vector<std::string_view> args{"DEL", key};
    redis_reply reply(context(), args);
    check(reply.get());
}

void redis_command::rpush(std::string_view key, const std::vector<std::string>& values, std::int32_t seconds)
{
    // RPUSH without values is an error in Redis. Returning here also leaves the lifetime of an
    // existing list as it was.
    if (values.empty())
        return;
    std::vector<std::string_view> args{"RPUSH", key};
    // Values a and b give RPUSH key a b. They are added behind those already in the list, and the
    // new lifetime applies to the whole key.
    args.insert(args.end(), values.begin(), values.end());
    pipeline(args, key, seconds);
}

void redis_command::hset(std::string_view key, const std::unordered_map<std::string, std::string>& fields,
                         std::int32_t seconds)
{
    if (fields.empty())
        return;
    // The map {a: 1} gives HSET key a 1. Fields already in the hash but not in the map stay there.
    std::vector<std::string_view> args{"HSET", key};
    for (const auto& [field, value] : fields)
    {
        args.push_back(field);
        args.push_back(value);
    }
    pipeline(args, key, seconds);
}

std::vector<std::string> redis_command::keys()
{
    const std::vector<std::string_view> args{"KEYS", "*"};
    redis_reply reply(context(), args);
    auto texts = texts_of(reply.get());
    check(reply.get());
    return texts;
}

std::vector<std::string> redis_command::scan(std::string_view pattern)
{
    std::vector<std::string> keys;
    // Filters repeats across all pages, while the result list keeps the order in which keys were
    // first seen.
    std::unordered_set<std::string> seen;
    std::string cursor = "0";
    do
    {
        // Rebuilt on every round because it views the cursor, which changes below. COUNT is a hint
        // for the work done per call, not a limit on the result.
        const std::vector<std::string_view> args{"SCAN", cursor, "MATCH", pattern, "COUNT", "100"};
        redis_reply reply(context(), args);
        check(reply.get());
        // A reply can be free of errors and still have another shape, so the cursor and page are
        // verified before their elements are touched.
        if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 2 || reply->element[0]->type != REDIS_REPLY_STRING ||
            reply->element[1]->type != REDIS_REPLY_ARRAY)
            throw redis_exception(std::string_view("Unexpected SCAN reply"));
        // The cursor is kept as text and sent back unchanged. A page may be empty while the cursor
        // is not yet 0, so the loop ends on the cursor, not on an empty page.
        cursor = text_of(reply->element[0]);
        // SCAN may return a key more than once while the table grows.
        for (auto& key : texts_of(reply->element[1]))
            if (seen.insert(key).second)
                keys.push_back(std::move(key));
    } while (cursor != "0");
    return keys;
}

std::vector<std::string> redis_command::lrange(std::string_view key)
{
    // Index -1 is the last element, so 0 to -1 covers the whole list.
    const std::vector<std::string_view> args{"LRANGE", key, "0", "-1"};
    redis_reply reply(context(), args);
    auto texts = texts_of(reply.get());
    check(reply.get());
    return texts;
}

std::unordered_map<std::string, std::string> redis_command::hgetall(std::string_view key)
{
    // The reply is a flat array of alternating fields and values: a, 1, b, 2 becomes a=1 and b=2.
    // The i + 1 bound keeps the pair access inside the array.
    const std::vector<std::string_view> args{"HGETALL", key};
    redis_reply reply(context(), args);
    std::unordered_map<std::string, std::string> fields;
    if (reply && reply->type == REDIS_REPLY_ARRAY)
        for (std::size_t i = 0; i + 1 < reply->elements; i += 2)
            fields[text_of(reply->element[i])] = text_of(reply->element[i + 1]);
    check(reply.get());
    return fields;
}

void redis_command::execute(std::string_view line)
{
    if (!connection_)
        throw redis_exception(std::string_view("Null redisContext"));
    connection_->execute(line);
}

void redis_command::get_reply()
{
    // Meant for commands queued with redis_reply::append, one call for each; execute has already
    // taken its own reply.
    const auto reply = redis_reply::next(context());
    check(reply.get());
}

std::string redis_escape_pattern(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        // The text a*b becomes a\*b. The backslash is escaped too, or it would itself escape the
        // character after it.
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

} // namespace tav
