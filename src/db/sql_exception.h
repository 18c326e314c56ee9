// Base of every database failure; each backend raises its own subclass (sqlite_exception,
// maria_exception), which carries the backend's result code beside the text. Callers that do
// not care about the backend catch this type or std::exception.
#pragma once

#include "core/exception.h"
#include "db/sql_object.h"

#include <exception>
#include <string>
#include <string_view>

namespace tav {

// The rule of the schema a refused statement broke, told by the backend's own code: the row
// named a row that is not there (or was still named when it went), or took a key another row
// holds (a unique or primary key). `none` for every other failure.
enum class sql_constraint
{
    none,
    foreign_key,
    unique_key,
};

class sql_exception : public sql_object, public exception
{
public:
    sql_exception() = default;
    sql_exception(const sql_exception&) = default;
    explicit sql_exception(std::string_view message) : exception(message) {}

    virtual sql_constraint constraint() const { return sql_constraint::none; }
    // Another connection held a lock the statement needed for as long as its connection waits
    // for one (sql_connection::set_lock_wait): nothing is wrong with the database or the
    // statement, which may be tried again once the lock ends.
    virtual bool busy() const { return false; }
    // For a broken key, which key broke as the backend names it, never a value: "unique key
    // role.name", "foreign key user_role_ibfk_1 on user_role", or, where the backend names no
    // key (SQLite's foreign keys), "foreign key on" the table of the statement that failed.
    // At most max_broken_key_bytes; empty for every other failure and where the backend did not
    // name it.
    const std::string& broken_key() const { return broken_key_; }

    static constexpr std::size_t max_broken_key_bytes = 160;

protected:
    // Called by a backend when the statement's key broke, with the kind ("unique key",
    // "foreign key"), the key's name if the backend told it, and the table (told by the backend,
    // else the statement's).
    void name_broken_key(std::string_view kind, std::string_view key, std::string_view table);

private:
    std::string broken_key_;
};

// The failure is a database's, busy (sql_exception::busy): another connection held a lock.
bool sql_busy(const std::exception& failure);

// The table a writing statement writes (INSERT or REPLACE INTO, UPDATE, DELETE FROM, with
// their OR or IGNORE clauses and after a WITH clause), unquoted; empty when the text holds none.
// Reads the text only, never the database: the failing statement's table is known when the
// backend names no more.
std::string sql_written_table(std::string_view sql);

} // namespace tav
