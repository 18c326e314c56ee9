// A read of the rows as the commits before it left them, kept until it ends: a lease of its own
// inside a read transaction whose view is fixed as it begins (on SQLite in write-ahead logging,
// the log's end when it began; on MariaDB, a consistent snapshot). What another connection
// commits later stays unseen, so a read on it after such a commit still answers as before it.
// It ends its read and gives the lease back when it goes. Used by one thread at a time; the
// constructor throws what the lease and the begin throw, and sql_exception on a SQLite file in
// its rollback journal (a reader there would hold a writer's commit); the destructor never throws.
#pragma once

#include "db/sql_connection_proxy.h"

namespace tav {

class sql_connection;

class sql_snapshot
{
public:
    sql_snapshot();
    ~sql_snapshot();
    sql_snapshot(const sql_snapshot&) = delete;
    sql_snapshot& operator=(const sql_snapshot&) = delete;

    sql_connection& connection() const { return *lease_.get(); }

    // Before a change begins to write on the connection: once a snapshot has ended with the log
    // past its checkpoint's length, what it kept in the log and what other connections wrote
    // beside its read (appended, as the log could not start over under it) is copied out, so
    // that the change starts the log over. Nothing otherwise; never waits for a lock.
    static void checkpoint_held_log(sql_connection& connection) noexcept;

private:
    sql_connection_proxy lease_;
};

} // namespace tav
