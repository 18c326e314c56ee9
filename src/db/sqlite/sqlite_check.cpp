/*
 * Turns SQLite result codes into exceptions, so callers need no error branches. The connection
 * forms reduce to a native handle, and the forms without a result read the handle's current code
 * before joining the ones that take it. The statement form logs before it throws.
 */
#include "db/sqlite/sqlite_check.h"

#include "core/bounded_lines.h"
#include "core/log.h"
#include "db/sql_connection.h"
#include "db/sql_failure_log.h"
#include "db/sqlite/sqlite_exception.h"

#include <sqlite3.h>

#include <string>

namespace tav {

sqlite3* sqlite_handle(const sql_connection* connection)
{
    return connection ? static_cast<sqlite3*>(connection->handle()) : nullptr;
}

void sqlite_check(int result)
{
    if (result != SQLITE_OK)
        throw sqlite_exception(result);
}

void sqlite_check(sqlite3* handle)
{
    // The handle holds only its latest call's code, so check before using it again. A null handle
    // reads as SQLITE_NOMEM and therefore throws.
    sqlite_check(handle, sqlite3_errcode(handle));
}

void sqlite_check(sqlite3* handle, int result)
{
    if (result != SQLITE_OK)
        throw sqlite_exception(handle, result);
}

void sqlite_check(const sql_connection* connection)
{
    sqlite_check(sqlite_handle(connection));
}

void sqlite_check(const sql_connection* connection, int result)
{
    sqlite_check(sqlite_handle(connection), result);
}

void sqlite_check(const std::shared_ptr<sql_connection>& connection)
{
    sqlite_check(sqlite_handle(connection.get()));
}

void sqlite_check(const std::shared_ptr<sql_connection>& connection, int result)
{
    sqlite_check(sqlite_handle(connection.get()), result);
}

void sqlite_check_sql(std::string_view sql, sqlite3* handle, int result)
{
    if (result == SQLITE_OK)
        return;
    // Built before logging, so the code and text are captured first and the same exception is
    // logged and thrown.
    sqlite_exception e(handle, result);
    const auto within = bounded_lines::current();
    // An enclosing bound is kept; failed_statements applies only when there is none. The object
    // must live until both lines are logged.
    const bounded_lines counted(within.empty() ? failed_statements : within);
    log_exception(log_level::error, e);
    std::string line = "SQL: ";
    line.append(sql);
    log_message(log_level::error, line);
    throw e;
}

void sqlite_check_sql(std::string_view sql, sqlite3* handle)
{
    sqlite_check_sql(sql, handle, sqlite3_errcode(handle));
}

void sqlite_check_not_stopping(const sql_connection* connection)
{
    // A null connection passes.
    if (connection && connection->stopping())
        throw sqlite_exception(SQLITE_INTERRUPT, "The server is stopping");
}

} // namespace tav
