/*
 * Opens, authenticates and closes a hiredis context, and runs plain command lines on it. A new
 * context stays in a local variable until every step of open has succeeded, so the member is
 * either null or a context that completed its setup. Later errors are recorded by hiredis in the
 * context itself, where has_error and error read them.
 */
#include "db/redis/redis_connection.h"

#include "db/redis/redis_exception.h"
#include "db/redis/redis_reply.h"

#include <hiredis/hiredis.h>

#include <sys/time.h>

namespace tav {

redis_connection::redis_connection(std::string_view host, std::string_view password, std::uint16_t port,
                                   std::int32_t timeout_seconds)
{
    open(host, password, port, timeout_seconds);
}

redis_connection::~redis_connection()
{
    close();
}

void redis_connection::open(std::string_view host, std::string_view password, std::uint16_t port,
                            std::int32_t timeout_seconds)
{
    // Clears the member first, so a failed open leaves the connection closed rather than on its
    // former server.
    close();

    const timeval timeout{timeout_seconds, 0};
    const std::string host_text(host);
    redisContext* context = redisConnectWithTimeout(host_text.c_str(), port, timeout);
    try
    {
        check(context);
        // The connect time-out does not bound later reads and writes; this does.
        if (redisSetTimeout(context, timeout) != REDIS_OK)
            check(context);

        // A server without a password refuses AUTH, so it is sent only when one is set.
        if (!password.empty())
        {
            const std::vector<std::string_view> args{"AUTH", password};
            redis_reply reply(context, args);
            check(reply.get());
        }
    }
    catch (...)
    {
        // The member does not own the context yet, so it has to be freed here; the destructor
        // would not see it.
        if (context)
            redisFree(context);
        throw;
    }
    context_ = context;
}

void redis_connection::close()
{
    if (context_)
    {
        redisFree(context_);
        context_ = nullptr;
    }
}

void redis_connection::execute(std::string_view line)
{
    // Holds views into the line, which outlives the call. The line "SET a  b" gives SET, a and b;
    // quotes do not group words, so an argument cannot contain a space.
    std::vector<std::string_view> args;
    std::size_t start = 0;
    while (start < line.size())
    {
        if (line[start] == ' ')
        {
            ++start;
            continue;
        }
        const auto end = line.find(' ', start);
        const auto stop = end == std::string_view::npos ? line.size() : end;
        args.push_back(line.substr(start, stop - start));
        start = stop;
    }
    if (args.empty())
        throw redis_exception(std::string_view("Empty command line"));

    redis_reply reply(context_, args);
    check(reply.get());
}

bool redis_connection::has_error() const
{
    // A closed connection reports no error, so false does not mean connected; valid() tells the
    // two apart.
    return context_ && context_->err != 0;
}

int redis_connection::error() const
{
    return context_ ? context_->err : 0;
}

} // namespace tav
