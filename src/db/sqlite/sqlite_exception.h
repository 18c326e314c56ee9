// Every SQLite failure: SQLite's message (or ours) and its result code, an extended code
// since every connection turns those on (a unique-constraint failure is 2067, not 19). The
// code is not included in the text; code 0 marks a failure that is not SQLite's own.
#pragma once

#include "db/sql_exception.h"

#include <memory>
#include <string_view>

struct sqlite3;

namespace tav {

class sql_connection;

class sqlite_exception : public sql_exception
{
public:
    // The message stays empty.
    explicit sqlite_exception(int code) : code_(code) {}
    sqlite_exception(int code, std::string_view message) : sql_exception(message), code_(code) {}
    explicit sqlite_exception(std::string_view message) : sql_exception(message) {}
    // sqlite3_errmsg of the handle, with its sqlite3_errcode or the given code.
    explicit sqlite_exception(sqlite3* handle);
    sqlite_exception(sqlite3* handle, int code);
    // A statement's failing step: also names the broken key (see broken_key), from SQLite's
    // text for a unique key ("UNIQUE constraint failed: room.id") and from the statement's
    // table for a foreign key, of which SQLite names neither the key nor the table.
    sqlite_exception(sqlite3* handle, int code, std::string_view statement);
    explicit sqlite_exception(const sql_connection& connection);
    sqlite_exception(const sql_connection& connection, int code);
    explicit sqlite_exception(const std::shared_ptr<sql_connection>& connection);
    sqlite_exception(const std::shared_ptr<sql_connection>& connection, int code);
    sqlite_exception(const sqlite_exception&) = default;

    int code() const { return code_; }
    // Another connection held a lock the statement needed (SQLITE_BUSY, SQLITE_LOCKED).
    bool busy() const override;
    explicit operator bool() const { return code_ != 0; }
    // From the extended code: SQLITE_CONSTRAINT_FOREIGNKEY, SQLITE_CONSTRAINT_UNIQUE or
    // SQLITE_CONSTRAINT_PRIMARYKEY.
    sql_constraint constraint() const override;

private:
    int code_ = 0;
};

} // namespace tav
