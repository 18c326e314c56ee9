#include "db/redis/redis_connection_proxy.h"

#include "db/redis/redis_connection.h"
#include "db/redis/redis_connection_pool.h"

namespace tav {

redis_connection_proxy::redis_connection_proxy() : connection_(redis_get_pool().pop()) {}

redis_connection_proxy::~redis_connection_proxy()
{
    // A failed connection never reaches the next lessee.
    if (connection_ && !connection_->has_error())
        redis_get_pool().push(std::move(connection_));
}

} // namespace tav
