// A stretch of work on one leased connection that already waited for its turn, and whose
// statements wait for another connection's lock only what is left of the backend's wait (a
// brief one once it is spent, none while the lock is seen held elsewhere): work queued behind
// other work waits one lock wait in all, not one more for each ahead of it. The connection
// waits whole again when the scope ends, which it does before the lease. On the stack of the
// thread that holds the lease.
#pragma once

#include <chrono>

namespace tav {

class sql_connection;

class sql_lock_wait_left
{
public:
    // Throws what sql_connection::spend_lock_wait throws; the connection waits as before then.
    // `seen_held` as sql_connection::spend_lock_wait takes it.
    sql_lock_wait_left(sql_connection* connection, std::chrono::milliseconds spent, bool seen_held);
    ~sql_lock_wait_left();
    sql_lock_wait_left(const sql_lock_wait_left&) = delete;
    sql_lock_wait_left& operator=(const sql_lock_wait_left&) = delete;

private:
    sql_connection* const connection_;
    const bool shortened_;
};

} // namespace tav
