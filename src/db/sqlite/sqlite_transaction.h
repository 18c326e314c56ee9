// SQLite's deferred transaction ("BEGIN" takes no lock until the first read or write) on
// the lease's connection. See sql_transaction: the flag changes only on success, and the
// destructor rolls back a transaction left open, ignoring any failure.
#pragma once

#include "db/sql_transaction.h"

namespace tav {

class sqlite_transaction : public sql_transaction
{
public:
    using sql_transaction::sql_transaction;
    ~sqlite_transaction() override;

    void begin() override;
    void commit() override;
    void rollback() override;

private:
    void run(const char* sql);
};

} // namespace tav
