/*
 * Turns a hiredis context or reply into a code and a prefixed message, and prints them; a null
 * pointer gives code 0 and the bare prefix.
 */
#include "db/redis/redis_exception.h"

#include <hiredis/hiredis.h>

#include <ostream>

namespace tav {

redis_exception::redis_exception(const redisContext* context)
    : code_(context ? context->err : 0), message_("redis: " + std::string(context ? context->errstr : ""))
{
}

redis_exception::redis_exception(const redisReply* reply)
    : code_(reply ? reply->type : 0),
      message_("redis: " + (reply && reply->str ? std::string(reply->str, reply->len) : std::string()))
{
}

std::ostream& operator<<(std::ostream& out, const redis_exception& e)
{
    // Code 6 with message "redis: ERR" prints as 6 redis: ERR.
    out << e.code();
    if (e.has_message())
        out << ' ' << e.message();
    return out;
}

} // namespace tav
