// Makes a few statements on the caller's connection all-or-nothing whether or not the caller
// has begun a transaction there. Inside the caller's transaction it is a savepoint: a failure
// undoes only these statements and leaves the caller's transaction open for the caller to
// commit or roll back. Outside one it is a transaction of its own (sql_create_transaction's,
// which waits for another writer when it begins). Begin in the constructor,
// release() to keep the work; the destructor undoes work that was not released and never
// throws. The name is a constant of our code (it is written into the SQL text). Used by the
// lease's thread only; the constructor and release() throw sql_exception.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tav {

class sql_connection;
class sql_transaction;

class sql_savepoint
{
public:
    sql_savepoint(sql_connection* connection, std::string_view name);
    ~sql_savepoint();
    sql_savepoint(const sql_savepoint&) = delete;
    sql_savepoint& operator=(const sql_savepoint&) = delete;

    void release();

private:
    sql_connection* connection_;
    std::string name_;
    // Set when the connection was in no transaction: a bare savepoint would open SQLite's
    // deferred one, and none at all on MariaDB in autocommit mode.
    std::shared_ptr<sql_transaction> transaction_;
    bool open_ = false;
};

} // namespace tav
