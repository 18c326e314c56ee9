// SQLite's deferred transaction ("BEGIN" takes no lock until the first read or write) on
// the lease's connection, or an immediate one ("BEGIN IMMEDIATE" takes the write lock at once,
// waiting for another writer as long as the busy timeout: a later write after a read would not
// wait at all, as SQLite calls no busy handler to upgrade a read). See sql_transaction: the flag changes only on success, and the
// destructor rolls back a transaction left open, ignoring any failure.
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

private:
    void run(const char* sql);

    bool immediate_ = false;
};

} // namespace tav
