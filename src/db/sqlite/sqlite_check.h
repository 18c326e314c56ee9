// The result checks of the SQLite backend: every result but 0 (SQLITE_OK) throws
// sqlite_exception; code expecting SQLITE_ROW or SQLITE_DONE compares for those itself. The
// sqlite_check_sql forms, used where a statement is prepared, bound, cleared or finalized,
// also leave two error lines in the log: SQLite's message, then "SQL: " and the statement's
// text (which holds placeholders, never values).
#pragma once

#include <memory>
#include <string_view>

struct sqlite3;

namespace tav {

class sql_connection;

// The native handle of a SQLite connection; null for a missing connection.
sqlite3* sqlite_handle(const sql_connection* connection);

// Throws with the code alone (empty text).
void sqlite_check(int result);
// The handle's current code, or the given one, with the handle's text.
void sqlite_check(sqlite3* handle);
void sqlite_check(sqlite3* handle, int result);
void sqlite_check(const sql_connection* connection);
void sqlite_check(const sql_connection* connection, int result);
void sqlite_check(const std::shared_ptr<sql_connection>& connection);
void sqlite_check(const std::shared_ptr<sql_connection>& connection, int result);

void sqlite_check_sql(std::string_view sql, sqlite3* handle, int result);
void sqlite_check_sql(std::string_view sql, sqlite3* handle);

// Throws (SQLITE_INTERRUPT) while the server stops (sql_connection::stopping): called before
// a statement begins or steps, so that a task running statement after statement ends at its
// next one.
void sqlite_check_not_stopping(const sql_connection* connection);

} // namespace tav
