/*
 * Turns hiredis's three ways of reporting failure (a null pointer, an error field, a status code)
 * into exceptions; each null test comes first because the next test reads through the pointer.
 */
#include "db/redis/redis_object.h"

#include "db/redis/redis_exception.h"

#include <hiredis/hiredis.h>

namespace tav {

void redis_object::check(const redisContext* context)
{
    if (!context)
        throw redis_exception(std::string_view("Null redisContext"));
    if (context->err)
        throw redis_exception(context);
}

void redis_object::check(const redisReply* reply)
{
    if (!reply)
        throw redis_exception(std::string_view("Null redisReply"));
    // A null text becomes an empty message.
    if (reply->type == REDIS_REPLY_ERROR)
        throw redis_exception(reply->type, std::string(reply->str ? reply->str : "", reply->str ? reply->len : 0));
}

void redis_object::check(int status)
{
    if (status != 0)
        throw redis_exception(status);
}

} // namespace tav
