// SQLite's deferred transaction ("BEGIN" takes no lock until the first read or write) on
// the lease's connection, or an immediate one ("BEGIN IMMEDIATE" takes the write lock at once,
// waiting for another writer as long as the busy timeout). A change takes the immediate one: a
// deferred transaction that has read gets no wait for its first write, which SQLite refuses at
// once when another connection holds the lock or wrote since the read. See sql_transaction: the
// flag changes only on success, and the destructor rolls back a transaction left open, ignoring
// any failure.
#pragma once

#include "db/sql_transaction.h"

namespace tav {

class sqlite_transaction : public sql_transaction
{
public:
    explicit sqlite_transaction(sql_connection* connection, bool immediate = false)
        : sql_transaction(connection), immediate_(immediate)
    {
    }
    explicit sqlite_transaction(const std::shared_ptr<sql_connection>& connection)
        : sql_transaction(connection)
    {
    }
    ~sqlite_transaction() override;

    void begin() override;
    void commit() override;
    void rollback() override;

    // Whether a transaction is open on the connection (it has left SQLite's autocommit mode).
    static bool open_on(const sql_connection* connection);

private:
    void run(const char* sql);

    bool immediate_ = false;
};

} // namespace tav
