#include "db/sql_connection_proxy.h"

#include "db/sql_connection.h"
#include "db/sql_connection_pool.h"
#include "db/sql_exception.h"

namespace tav {

sql_connection_proxy::sql_connection_proxy() : pool_(sql_get_pool())
{
    if (!pool_)
        throw sql_exception("No database connection pool is installed");
    connection_ = pool_->pop();
}

sql_connection_proxy::~sql_connection_proxy()
{
    // A connection whose last result was an error (or a statement still stepping on it) is
    // not handed to the next command.
    if (connection_ && !connection_->has_error()) {
        try {
            pool_->push(connection_);
        } catch (const std::exception&) {
            // Out of memory for the idle list: the connection is dropped instead.
        }
    }
}

} // namespace tav
