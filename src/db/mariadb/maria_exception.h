// Every MariaDB failure: the connector's (or the server's) error number and text, or a text of
// ours with code 0. Codes 2000 to 2999 are the connector's own client errors (a lost
// connection is 2013); other non-zero codes come from the server (1062 for a duplicate key).
#pragma once

#include "db/sql_exception.h"

#include <cstdint>
#include <memory>
#include <string_view>

struct st_mysql;
struct st_mysql_stmt;

namespace tav {

class sql_connection;

class maria_exception : public sql_exception
{
public:
    explicit maria_exception(std::string_view message) : sql_exception(message) {}
    maria_exception(std::int32_t code, std::string_view message) : sql_exception(message), code_(code) {}
    // The message stays empty.
    explicit maria_exception(std::int32_t code) : code_(code) {}
    // mysql_error of the handle, with its mysql_errno or the given code.
    explicit maria_exception(st_mysql* handle);
    maria_exception(st_mysql* handle, std::int32_t code);
    // mysql_stmt_error of the statement, with its mysql_stmt_errno or the given code.
    explicit maria_exception(st_mysql_stmt* statement);
    maria_exception(st_mysql_stmt* statement, std::int32_t code);
    // mysql_error of the connection's handle, with its mysql_errno or the given code.
    explicit maria_exception(const sql_connection* connection);
    maria_exception(const sql_connection* connection, std::int32_t code);
    explicit maria_exception(const std::shared_ptr<sql_connection>& connection) : maria_exception(connection.get()) {}
    maria_exception(const std::shared_ptr<sql_connection>& connection, std::int32_t code)
        : maria_exception(connection.get(), code)
    {
    }
    maria_exception(const maria_exception&) = default;

    // The connector's own range: the connection itself failed (lost, out of step), not the
    // statement.
    static constexpr bool is_client_code(std::int64_t code) { return code >= 2000 && code < 3000; }
    // The server's answer to a statement it refused (a duplicate key, a syntax error): the
    // connection that carried it is as sound as before.
    static constexpr bool is_server_code(std::int64_t code) { return code != 0 && !is_client_code(code); }

    // The server's codes for a broken key: a duplicate entry (1062, or 1586 naming the key),
    // a row that names no row or a row still named (1216, 1217, 1451, 1452).
    static sql_constraint constraint_of(std::int64_t code);

    std::int32_t code() const { return code_; }
    bool has_error() const { return code_ != 0; }
    sql_constraint constraint() const override { return constraint_of(code_); }
    // The server's code for a lock another connection held past the session's wait for it (1205).
    bool busy() const override { return code_ == lock_wait_timeout_code; }
    static constexpr std::int32_t lock_wait_timeout_code = 1205;
    bool is_client_error() const { return is_client_code(code_); }
    bool is_server_error() const { return is_server_code(code_); }
    // For a broken key, names it (see broken_key) from the server's text: the key of a
    // duplicate entry (never the entry, which holds the row's values) with the statement's
    // table, and a foreign key's constraint with its table. Nothing for any other failure.
    void name_key_of(std::string_view statement);

private:
    std::int32_t code_ = 0;
};

} // namespace tav
