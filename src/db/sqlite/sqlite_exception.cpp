#include "db/sqlite/sqlite_exception.h"

#include "db/sql_connection.h"
#include "db/sqlite/sqlite_check.h"

#include <sqlite3.h>

namespace tav {

sqlite_exception::sqlite_exception(sqlite3* handle) : sqlite_exception(handle, sqlite3_errcode(handle)) {}

sqlite_exception::sqlite_exception(sqlite3* handle, int code) : sql_exception(sqlite3_errmsg(handle)), code_(code) {}

sqlite_exception::sqlite_exception(const sql_connection& connection) : sqlite_exception(sqlite_handle(&connection)) {}

sqlite_exception::sqlite_exception(const sql_connection& connection, int code)
    : sqlite_exception(sqlite_handle(&connection), code)
{
}

sqlite_exception::sqlite_exception(const std::shared_ptr<sql_connection>& connection)
    : sqlite_exception(sqlite_handle(connection.get()))
{
}

sqlite_exception::sqlite_exception(const std::shared_ptr<sql_connection>& connection, int code)
    : sqlite_exception(sqlite_handle(connection.get()), code)
{
}

sql_constraint sqlite_exception::constraint() const
{
    switch (code_) {
    case SQLITE_CONSTRAINT_FOREIGNKEY: return sql_constraint::foreign_key;
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: return sql_constraint::unique_key;
    default: return sql_constraint::none;
    }
}

} // namespace tav
