// The idle connections of one database, handed out most recently returned first. pop()
// makes a new connection (create(), outside the lock) whenever none is idle; there is no
// upper bound, so the pool grows to the largest number of leases held at once. While a stop
// that has waited long is under way, no lease is given and no statement runs (set_stopping). Every
// operation may be called from any thread. Each backend derives a pool that knows how to
// open its connections. The process-wide pool is installed once at start-up, before the
// worker threads run, and only read afterwards.
#pragma once

#include "db/sql_object.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace tav {

class sql_connection;

class sql_connection_pool : public sql_object
{
public:
    sql_connection_pool() = default;
    sql_connection_pool(const sql_connection_pool&) = delete;
    sql_connection_pool& operator=(const sql_connection_pool&) = delete;

    // Makes and opens a new connection; throws the backend's exception when it cannot.
    virtual std::shared_ptr<sql_connection> create() = 0;

    bool empty() const;
    std::size_t size() const;
    // Releases every idle connection; leased ones come back when their leases end.
    void clear();
    // An idle connection, or a new one; throws what create() throws.
    std::shared_ptr<sql_connection> pop();
    // An idle connection, or empty; never opens one.
    std::shared_ptr<sql_connection> try_pop();
    // Adds the connection to the idle ones, unchecked.
    void push(const std::shared_ptr<sql_connection>& connection);

    // While the flag is up (a stop that has waited long for the workers): every lease is
    // refused (pop throws sql_exception), and the SQLite connections this pool made begin no
    // statement and end a running one within a thousand steps, so no task of the event loop
    // holds the stop up on the database; its statement throws. Lifted once the stop has
    // joined the workers. Any thread.
    void set_stopping(bool stopping) { stopping_->store(stopping); }
    bool stopping() const { return stopping_->load(); }

private:
    std::vector<std::shared_ptr<sql_connection>> idle_;
    mutable std::shared_mutex mutex_;
    const std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
};

bool sql_has_pool();
std::shared_ptr<sql_connection_pool>& sql_get_pool();
// Installs the process-wide pool, releasing the one before.
void sql_set_pool(const std::shared_ptr<sql_connection_pool>& pool);
void sql_set_pool(std::shared_ptr<sql_connection_pool>&& pool);

} // namespace tav
