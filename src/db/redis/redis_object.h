// Root of the Redis client classes, with the checks that turn a missing or failed hiredis
// context or reply into a redis_exception. Stateless; safe from any thread.
#pragma once

#include "message/validator.h"

struct redisContext;
struct redisReply;

namespace tav {

class redis_object : public validator
{
public:
    virtual ~redis_object() = default;

    // Throws when the context is missing or carries an error.
    static void check(const redisContext* context);
    // Throws when the reply is missing or is an error reply (code 6, the server's text).
    static void check(const redisReply* reply);
    // Throws a redis_exception with the status as code when it is non-zero.
    static void check(int status);
};

} // namespace tav
