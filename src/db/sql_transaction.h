// A transaction on one connection, which it refers to by a plain pointer (the caller's lease
// keeps the connection alive). begin, commit and rollback throw the backend's sql_exception;
// the open flag changes only when they succeed, so a transaction whose commit failed is
// still open. The backend's destructor rolls back a transaction left open and never throws.
// No nesting: a second begin on the same connection fails. Used by the lease's thread only.
#pragma once

#include "db/sql_object.h"

#include <memory>

namespace tav {

class sql_connection;

class sql_transaction : public sql_object
{
public:
    explicit sql_transaction(sql_connection* connection) : connection_(connection) {}
    explicit sql_transaction(const std::shared_ptr<sql_connection>& connection) : connection_(connection.get()) {}

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    bool is_open() const { return open_; }
    sql_connection* connection() const { return connection_; }

protected:
    sql_connection* connection_;
    bool open_ = false;
};

} // namespace tav
