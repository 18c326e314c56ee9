/*
 * Turns connector results into maria_exception. The overloads differ in where the number and the
 * text come from: without a code both are read from the handle or statement, with one the number
 * is the caller's and the text is still the handle's. The connection forms reduce to the handle
 * forms through handle_of. The maria_check_sql forms add logging by way of throw_logged, except
 * for broken keys.
 */
#include "db/mariadb/maria_check.h"

#include "core/bounded_lines.h"
#include "core/log.h"
#include "db/mariadb/maria_exception.h"
#include "db/sql_connection.h"
#include "db/sql_failure_log.h"

#include <mysql.h>

namespace tav {

namespace {

// The cast trusts the caller: the connection must be a MariaDB one, as handle() returns an untyped
// pointer.
MYSQL* handle_of(const sql_connection* connection)
{
    return connection ? static_cast<MYSQL*>(connection->handle()) : nullptr;
}

[[noreturn]] void throw_logged(std::string_view sql, const maria_exception& e)
{
    const auto within = bounded_lines::current();
    const bounded_lines counted(within.empty() ? failed_statements : within);
    log_exception(log_level::error, e);
    log_message(log_level::error, "SQL: " + std::string(sql));
    // This throws a copy, so e may refer to a temporary, as it does when maria_check_sql is given
    // a code.
    throw e;
}

} // namespace

void maria_check(int code)
{
    if (code != 0)
        throw maria_exception(code);
}

void maria_check(st_mysql* handle)
{
    // A null handle counts as success here, whereas the overload with a code still throws for it,
    // with an empty text.
    if (const auto code = handle ? mysql_errno(handle) : 0; code != 0)
        throw maria_exception(handle, static_cast<std::int32_t>(code));
}

void maria_check(st_mysql* handle, int code)
{
    if (code != 0)
        throw maria_exception(handle, code);
}

void maria_check(st_mysql_stmt* statement)
{
    if (const auto code = statement ? mysql_stmt_errno(statement) : 0; code != 0)
        throw maria_exception(static_cast<std::int32_t>(code), mysql_stmt_error(statement));
}

void maria_check(st_mysql_stmt* statement, int code)
{
    if (code != 0)
        throw maria_exception(code, statement ? mysql_stmt_error(statement) : "");
}

void maria_check(const sql_connection* connection)
{
    maria_check(handle_of(connection));
}

void maria_check(const sql_connection* connection, int code)
{
    maria_check(handle_of(connection), code);
}

void maria_check(const std::shared_ptr<sql_connection>& connection)
{
    maria_check(connection.get());
}

void maria_check(const std::shared_ptr<sql_connection>& connection, int code)
{
    maria_check(connection.get(), code);
}

void maria_check_sql(std::string_view sql, int code)
{
    if (code != 0)
        throw_logged(sql, maria_exception(code));
}

void maria_check_sql(std::string_view sql, st_mysql_stmt* statement)
{
    const auto code = statement ? mysql_stmt_errno(statement) : 0;
    if (code == 0)
        return;
    maria_exception e(static_cast<std::int32_t>(code), mysql_stmt_error(statement));
    // A broken key is the caller's to judge (a client's request that another change raced):
    // thrown without lines, as a SQLite step's is.
    if (e.constraint() != sql_constraint::none) {
        // The names have to be added before the throw, because the statement's text is known here
        // and the caller receives a copy of e.
        e.name_key_of(sql);
        throw e;
    }
    throw_logged(sql, e);
}

} // namespace tav
