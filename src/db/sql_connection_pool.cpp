#include "db/sql_connection_pool.h"

#include "db/sql_connection.h"
#include "db/sql_exception.h"

#include <mutex>

namespace tav {

namespace {

std::shared_ptr<sql_connection_pool> process_pool;

} // namespace

bool sql_connection_pool::empty() const
{
    std::shared_lock lock(mutex_);
    return idle_.empty();
}

std::size_t sql_connection_pool::size() const
{
    std::shared_lock lock(mutex_);
    return idle_.size();
}

void sql_connection_pool::clear()
{
    std::vector<std::shared_ptr<sql_connection>> released;
    {
        std::unique_lock lock(mutex_);
        released.swap(idle_);
    }
    // Closed here, outside the lock, as the last references go.
}

std::shared_ptr<sql_connection> sql_connection_pool::pop()
{
    if (stopping())
        throw sql_exception("The server is stopping: no database lease");
    if (auto connection = try_pop())
        return connection;
    // Opening a file takes a while: other leases proceed meanwhile. The new connection joins
    // the idle list only when its lease ends.
    auto made = create();
    if (made)
        made->follow_stop(stopping_);
    return made;
}

std::shared_ptr<sql_connection> sql_connection_pool::try_pop()
{
    std::unique_lock lock(mutex_);
    if (idle_.empty())
        return nullptr;
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return connection;
}

void sql_connection_pool::push(const std::shared_ptr<sql_connection>& connection)
{
    std::unique_lock lock(mutex_);
    idle_.push_back(connection);
}

bool sql_has_pool()
{
    return static_cast<bool>(process_pool);
}

std::shared_ptr<sql_connection_pool>& sql_get_pool()
{
    return process_pool;
}

void sql_set_pool(const std::shared_ptr<sql_connection_pool>& pool)
{
    process_pool = pool;
}

void sql_set_pool(std::shared_ptr<sql_connection_pool>&& pool)
{
    process_pool = std::move(pool);
}

} // namespace tav
