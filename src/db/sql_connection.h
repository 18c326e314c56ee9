// One open database connection of some backend. A connection belongs to the one thread
// that holds its lease (sql_connection_proxy); it takes no lock. Queries, statements and
// transactions made on it keep a plain pointer and must end before the lease does. The
// operations that run SQL throw the backend's sql_exception; ping and try_execute never throw.
#pragma once

#include "db/sql_object.h"
#include "db/sql_type.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tav {

class sql_connection : public sql_object
{
public:
    // Closes the native handle; closing a closed connection does nothing.
    virtual void close() = 0;
    // Runs the text without parameters (every statement in it) and answers the changed rows.
    // For fixed texts of our own only: it binds nothing.
    virtual int execute(std::string_view sql) = 0;
    // Runs a fixed query and answers whether it succeeded.
    virtual bool ping() = 0;
    // As execute, answering success instead of throwing.
    virtual bool try_execute(std::string_view sql) = 0;
    // The connection is unfit for another lease, which then drops it: the backend's last
    // result code says so, or the backend keeps a failure until the connection is made again
    // (a lost MariaDB connection; a statement the server refused is no such failure).
    virtual bool has_error() const = 0;
    // Whether a statement that needs a lock another connection holds waits for it, as long as
    // the backend's setting says (SQLite's busy timeout), or fails at once as busy
    // (sql_exception::busy). A connection is made waiting; work that can wait or be dropped turns
    // the wait off while it runs (sql_no_lock_wait), so that no thread of the server waits out
    // someone else's lock for it. Turning it off throws the backend's exception; turning it on
    // never throws: a connection that could not is unfit for another lease (has_error).
    virtual void set_lock_wait(bool wait) = 0;
    // Work that already waited `spent` for its turn (a change queued behind others) waits for
    // another connection's lock only what is left of the backend's wait, and once it is spent
    // no longer than a brief write of the server's own takes, or not at all when `seen_held`
    // (work before it was refused after all its wait, and none has had the lock since: one try
    // tells what a brief wait would), until set_lock_wait(true) gives the whole wait back.
    // Answers whether the wait changed. Throws as set_lock_wait(false). A backend that cannot
    // count a wait shorter than its own keeps it.
    virtual bool spend_lock_wait([[maybe_unused]] std::chrono::milliseconds spent, [[maybe_unused]] bool seen_held)
    {
        return false;
    }
    // When a statement on this connection last ended a wait for another connection's lock: a
    // lock it holds now was taken no earlier. The clock's epoch where it never waited, or the
    // backend does not say.
    virtual std::chrono::steady_clock::time_point lock_waited_until() const { return {}; }
    // Statements that wrote on this connection since it opened (a delete of no row included: it
    // took the write lock all the same), or 0 where the backend does not count them.
    std::uint64_t writes() const { return writes_; }
    // A statement that writes ran to its end; by the backend's statements.
    void wrote() { ++writes_; }
    virtual std::uint64_t last_insert_id() const = 0;
    virtual int error_code() const = 0;
    virtual std::string error_message() const = 0;
    // The native handle, for backend code.
    virtual void* handle() const = 0;
    virtual sql_type type() const = 0;

    // Table code chooses its SQL wording by these.
    bool is_maria() const { return type() == sql_type::MariaDB; }
    bool is_sqlite() const { return type() == sql_type::SQLite; }

    // Set by the pool that made the connection, before its first lease. While the flag is up
    // (the server stops) a backend that follows it begins no statement and ends a running one.
    void follow_stop(std::shared_ptr<const std::atomic<bool>> stopping) { stopping_ = std::move(stopping); }
    bool stopping() const { return stopping_ && stopping_->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<const std::atomic<bool>> stopping_;
    std::uint64_t writes_ = 0; // one lease at a time
};

} // namespace tav
