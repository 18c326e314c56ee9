// MULTI / EXEC / DISCARD on one connection that the caller keeps alive and uses from one
// thread. A transaction destroyed while open discards, and never throws doing so.
#pragma once

#include "db/redis/redis_object.h"

#include <memory>

namespace tav {

class redis_connection;

class redis_transaction : public redis_object
{
public:
    explicit redis_transaction(redis_connection* connection) : connection_(connection) {}
    explicit redis_transaction(const std::shared_ptr<redis_connection>& connection) : connection_(connection.get()) {}
    ~redis_transaction() override;

    redis_transaction(const redis_transaction&) = delete;
    redis_transaction& operator=(const redis_transaction&) = delete;

    // Each throws redis_exception on failure and then leaves `is_open` as it was.
    void begin();
    void commit();
    void rollback();

    bool is_open() const { return open_; }

private:
    redis_connection* connection_ = nullptr;
    bool open_ = false;
};

} // namespace tav
