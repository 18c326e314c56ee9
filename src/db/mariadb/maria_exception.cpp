/*
 * Captures a connector failure as text and number, and works out which key a statement broke. The
 * constructors read both from the handle or statement at once, because a later call on it may
 * overwrite them. constraint_of sorts the server's numbers into key kinds, and name_key_of then
 * parses the message for the key and table, falling back on the statement's own text. It must run
 * before the exception is thrown, by code that still has the SQL.
 */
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

// The given code wins over the handle's number; the text still comes from the handle.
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
    // Other refusals, such as a null in a NOT NULL column (1048), are not key violations and end
    // up here.
    default: return sql_constraint::none;
    }
}

namespace {

// The backquoted name that follows the marker in the text; empty when there is none.
std::string_view quoted_after(std::string_view text, std::string_view marker)
{
    // Searching "(`shop`.`orders`, ..." for "`.`" gives orders. A name without its closing
    // backquote counts as not found. The result is a view into text.
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos)
        return {};
    const std::size_t start = at + marker.size();
    const std::size_t end = text.find('`', start);
    return end == std::string_view::npos ? std::string_view() : text.substr(start, end - start);
}

} // namespace

void maria_exception::name_key_of(std::string_view statement)
{
    const std::string_view text = get();
    switch (constraint()) {
    case sql_constraint::unique_key: {
        // "Duplicate entry '<values>' for key '<key>'": the key comes last, after values that
        // may hold anything, the same words included.
        constexpr std::string_view for_key = " for key '";
        const std::size_t at = text.rfind(for_key);
        // The length leaves out the closing quote. In "Duplicate entry '5' for key 'PRIMARY'" the
        // size is 37, the marker starts at 19 and is 10 long, so 37 - 1 - 19 - 10 = 7 characters
        // remain: PRIMARY. A message that does not end in a quote gives an empty key.
        const std::string_view key = at == std::string_view::npos || !text.ends_with('\'')
                                         ? std::string_view()
                                         : text.substr(at + for_key.size(), text.size() - 1 - at - for_key.size());
        name_broken_key("unique key", key, sql_written_table(statement));
        break;
    }
    case sql_constraint::foreign_key: {
        // "... a foreign key constraint fails (`db`.`child`, CONSTRAINT `name` FOREIGN KEY ...)",
        // or the same words without the parenthesis (1216, 1217).
        const std::size_t open = text.find(" fails (`");
        // Both searches start at " fails (`". Without that marker detail is empty, so the key
        // stays unnamed and the table comes from the statement.
        const std::string_view detail = open == std::string_view::npos ? std::string_view() : text.substr(open);
        std::string table(quoted_after(detail, "`.`"));
        if (table.empty())
            table = sql_written_table(statement);
        name_broken_key("foreign key", quoted_after(detail, "CONSTRAINT `"), table);
        break;
    }
    case sql_constraint::none: break;
    }
}

// A null connection becomes a null handle, which gives an empty text and code 0.
maria_exception::maria_exception(const sql_connection* connection) : maria_exception(handle_of(connection)) {}

maria_exception::maria_exception(const sql_connection* connection, std::int32_t code)
    : maria_exception(handle_of(connection), code)
{
}

} // namespace tav
