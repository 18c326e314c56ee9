#include "db/mariadb/maria_exception.h"

#include "db/sql_connection.h"

#include <mysql.h>
#include <mysqld_error.h>

namespace tav {

namespace {

MYSQL* handle_of(const sql_connection* connection)
{
    return connection ? static_cast<MYSQL*>(connection->handle()) : nullptr;
}

std::string_view error_of(MYSQL* handle)
{
    return handle ? mysql_error(handle) : "";
}

std::int32_t errno_of(MYSQL* handle)
{
    return handle ? static_cast<std::int32_t>(mysql_errno(handle)) : 0;
}

} // namespace

maria_exception::maria_exception(st_mysql* handle) : sql_exception(error_of(handle)), code_(errno_of(handle)) {}

maria_exception::maria_exception(st_mysql* handle, std::int32_t code) : sql_exception(error_of(handle)), code_(code) {}

maria_exception::maria_exception(st_mysql_stmt* statement)
    : sql_exception(statement ? mysql_stmt_error(statement) : ""),
      code_(statement ? static_cast<std::int32_t>(mysql_stmt_errno(statement)) : 0)
{
}

maria_exception::maria_exception(st_mysql_stmt* statement, std::int32_t code)
    : sql_exception(statement ? mysql_stmt_error(statement) : ""), code_(code)
{
}

sql_constraint maria_exception::constraint_of(std::int64_t code)
{
    switch (code) {
    case ER_DUP_ENTRY:
    case ER_DUP_ENTRY_WITH_KEY_NAME: return sql_constraint::unique_key;
    case ER_NO_REFERENCED_ROW:
    case ER_ROW_IS_REFERENCED:
    case ER_ROW_IS_REFERENCED_2:
    case ER_NO_REFERENCED_ROW_2: return sql_constraint::foreign_key;
    default: return sql_constraint::none;
    }
}

maria_exception::maria_exception(const sql_connection* connection) : maria_exception(handle_of(connection)) {}

maria_exception::maria_exception(const sql_connection* connection, std::int32_t code)
    : maria_exception(handle_of(connection), code)
{
}

} // namespace tav
