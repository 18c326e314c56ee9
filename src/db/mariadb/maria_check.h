// The result checks of the MariaDB backend: each returns when the connector reported success
// and throws maria_exception otherwise. The maria_check_sql forms, used where a statement is
// prepared, bound, executed, fetched or closed, also leave two error lines in the log: the
// exception's text, then "SQL: " and the statement's text (placeholders, never values); a
// statement's broken key (maria_exception::constraint) leaves none, as its caller judges it.
#pragma once

#include <memory>
#include <string_view>

struct st_mysql;
struct st_mysql_stmt;

namespace tav {

class sql_connection;

// Throws the code with an empty text.
void maria_check(int code);
// The handle's error number (or the given code) with its text.
void maria_check(st_mysql* handle);
void maria_check(st_mysql* handle, int code);
// The statement's error number (or the given code) with its text.
void maria_check(st_mysql_stmt* statement);
void maria_check(st_mysql_stmt* statement, int code);
void maria_check(const sql_connection* connection);
void maria_check(const sql_connection* connection, int code);
void maria_check(const std::shared_ptr<sql_connection>& connection);
void maria_check(const std::shared_ptr<sql_connection>& connection, int code);

void maria_check_sql(std::string_view sql, int code);
void maria_check_sql(std::string_view sql, st_mysql_stmt* statement);

} // namespace tav
