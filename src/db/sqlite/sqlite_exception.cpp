#include "db/sqlite/sqlite_exception.h"

#include "db/sql_connection.h"

#include <sqlite3.h>

namespace tav {

namespace {

sqlite3* native(const sql_connection* connection)
{
    return connection ? static_cast<sqlite3*>(connection->handle()) : nullptr;
}

} // namespace

sqlite_exception::sqlite_exception(sqlite3* handle) : sqlite_exception(handle, sqlite3_errcode(handle)) {}

sqlite_exception::sqlite_exception(sqlite3* handle, int code) : sql_exception(sqlite3_errmsg(handle)), code_(code) {}

sqlite_exception::sqlite_exception(const sql_connection& connection) : sqlite_exception(native(&connection)) {}

sqlite_exception::sqlite_exception(const sql_connection& connection, int code)
    : sqlite_exception(native(&connection), code)
{
}

sqlite_exception::sqlite_exception(const std::shared_ptr<sql_connection>& connection)
    : sqlite_exception(native(connection.get()))
{
}

sqlite_exception::sqlite_exception(const std::shared_ptr<sql_connection>& connection, int code)
    : sqlite_exception(native(connection.get()), code)
{
}

} // namespace tav
