/*
 * Builds the exception from a handle's latest error: the forms that take a connection look up its
 * handle and delegate to those that read SQLite's message. The form for a failing statement then
 * adds which key was broken, and the stored code is what classifies the failure.
 */
#include "db/sqlite/sqlite_exception.h"

#include "db/sql_connection.h"
#include "db/sqlite/sqlite_check.h"

#include <sqlite3.h>

namespace tav {

bool sqlite_exception::busy() const
{
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, is 2 * 256
    // + 5 and so counts as SQLITE_BUSY, 5.
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

sqlite_exception::sqlite_exception(sqlite3* handle) : sqlite_exception(handle, sqlite3_errcode(handle)) {}

// The text belongs to the handle's latest failure, so build this before another call on the handle
// replaces it.
sqlite_exception::sqlite_exception(sqlite3* handle, int code) : sql_exception(sqlite3_errmsg(handle)), code_(code) {}

sqlite_exception::sqlite_exception(sqlite3* handle, int code, std::string_view statement)
    : sqlite_exception(handle, code)
{
    switch (constraint()) {
    case sql_constraint::unique_key: {
        // The key's columns, each with its table, or "index 'name'" for a key on an expression.
        constexpr std::string_view failed = "constraint failed: ";
        const std::string_view text = get();
        const std::size_t at = text.find(failed);
        const std::string_view key =
            at == std::string_view::npos ? std::string_view() : text.substr(at + failed.size());
        // "room.id" already names its table; an "index 'name'" key, or a message without the
        // marker, does not, so the table is then taken from the statement.
        const bool names_table = !key.empty() && !key.starts_with("index ");
        name_broken_key("unique key", key, names_table ? std::string() : sql_written_table(statement));
        break;
    }
    case sql_constraint::foreign_key: name_broken_key("foreign key", "", sql_written_table(statement)); break;
    case sql_constraint::none: break;
    }
}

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
    // Compares the whole extended code: a bare SQLITE_CONSTRAINT, 19, falls to none.
    switch (code_) {
    case SQLITE_CONSTRAINT_FOREIGNKEY: return sql_constraint::foreign_key;
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: return sql_constraint::unique_key;
    default: return sql_constraint::none;
    }
}

} // namespace tav
