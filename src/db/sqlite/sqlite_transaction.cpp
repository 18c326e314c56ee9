/*
 * Opens, commits and rolls back a transaction by running plain SQL on the connection's handle,
 * with open_ recording whether the destructor still has to roll back.
 */
#include "db/sqlite/sqlite_transaction.h"

#include "db/sql_connection.h"
#include "db/sqlite/sqlite_check.h"
#include "db/sqlite/sqlite_exception.h"

#include <sqlite3.h>

namespace tav {

sqlite_transaction::~sqlite_transaction()
{
    if (!open_ || !connection_)
        return;
    try {
        sqlite3_exec(sqlite_handle(connection_), "ROLLBACK", nullptr, nullptr, nullptr);
    } catch (const std::exception&) {
        // A destructor never throws; the connection's error state makes its lease drop it.
    }
}

void sqlite_transaction::run(const char* sql)
{
    if (!connection_)
        throw sqlite_exception(SQLITE_MISUSE, "No database connection for the transaction");
    sqlite_check(connection_, sqlite3_exec(sqlite_handle(connection_), sql, nullptr, nullptr, nullptr));
}

void sqlite_transaction::begin()
{
    run(immediate_ ? "BEGIN IMMEDIATE" : "BEGIN");
    // Reached only when run did not throw, so a refused BEGIN leaves nothing for the destructor to
    // roll back.
    open_ = true;
}

void sqlite_transaction::commit()
{
    run("COMMIT");
    open_ = false;
}

bool sqlite_transaction::open_on(const sql_connection* connection)
{
    sqlite3* handle = sqlite_handle(connection);
    // Autocommit is off, giving 0, between BEGIN and its COMMIT or ROLLBACK.
    return handle && sqlite3_get_autocommit(handle) == 0;
}

void sqlite_transaction::rollback()
{
    run("ROLLBACK");
    open_ = false;
}

} // namespace tav
