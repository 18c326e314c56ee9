// A lease of one connection from the process-wide Redis pool for the life of this object.
// The holder has sole use of the connection; the destructor gives it back unless it failed,
// in which case it is dropped and closes. Construction throws what connecting throws.
#pragma once

#include "db/redis/redis_object.h"

#include <memory>

namespace tav {

class redis_connection;

class redis_connection_proxy : public redis_object
{
public:
    redis_connection_proxy();
    ~redis_connection_proxy() override;

    redis_connection_proxy(const redis_connection_proxy&) = delete;
    redis_connection_proxy& operator=(const redis_connection_proxy&) = delete;

    bool valid() const override { return connection_ != nullptr; }
    explicit operator bool() const { return connection_ != nullptr; }

    redis_connection* get() const { return connection_.get(); }
    redis_connection* operator->() const { return connection_.get(); }
    const std::shared_ptr<redis_connection>& connection() const { return connection_; }

private:
    std::shared_ptr<redis_connection> connection_;
};

} // namespace tav
