// A stretch of work on one leased connection whose statements wait for no lock that another
// connection holds: each that needs one fails at once as busy (sql_exception::busy). For work
// that can wait or be dropped, so that neither a worker nor a strand waits out someone else's
// lock for it. The connection waits again when the scope ends, which it does before the lease.
// On the stack of the thread that holds the lease.
#pragma once

namespace tav {

class sql_connection;

class sql_no_lock_wait
{
public:
    // Throws what sql_connection::set_lock_wait throws; the connection waits as before then.
    explicit sql_no_lock_wait(sql_connection* connection);
    ~sql_no_lock_wait();
    sql_no_lock_wait(const sql_no_lock_wait&) = delete;
    sql_no_lock_wait& operator=(const sql_no_lock_wait&) = delete;

private:
    sql_connection* const connection_;
};

} // namespace tav
