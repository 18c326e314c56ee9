// A lease of one connection from the process-wide pool, held for the span of one command's
// database work on one thread. The destructor gives the connection back to the pool it came
// from unless the connection reports an error; such a connection is dropped and closes when
// the last object on it ends. Queries, statements and transactions made on the connection
// must end before the lease. The constructor throws sql_exception when no pool is installed
// and what the pool's create() throws when a new connection cannot be opened.
#pragma once

#include "db/sql_object.h"

#include <memory>

namespace tav {

class sql_connection;
class sql_connection_pool;

class sql_connection_proxy : public sql_object
{
public:
    sql_connection_proxy();
    ~sql_connection_proxy() override;
    sql_connection_proxy(const sql_connection_proxy&) = delete;
    sql_connection_proxy& operator=(const sql_connection_proxy&) = delete;

    sql_connection* get() const { return connection_.get(); }
    sql_connection* operator->() const { return connection_.get(); }
    // For code that wants the shared form.
    const std::shared_ptr<sql_connection>& connection() const { return connection_; }

private:
    std::shared_ptr<sql_connection_pool> pool_;
    std::shared_ptr<sql_connection> connection_;
};

} // namespace tav
