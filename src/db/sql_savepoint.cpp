#include "db/sql_savepoint.h"

#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sql_transaction.h"
#include "db/sqlite/sqlite_transaction.h"

#include <exception>

namespace tav {
namespace {

// Whether the caller has begun a transaction on the connection.
bool in_transaction(sql_connection* connection)
{
    if (!connection->is_maria())
        return connection->is_sqlite() && sqlite_transaction::open_on(connection);
    const auto query = sql_prepare_query(connection, "SELECT @@in_transaction");
    query->run();
    return query->next() && query->get_bool(0);
}

} // namespace

sql_savepoint::sql_savepoint(sql_connection* connection, std::string_view name)
    : connection_(connection), name_(name)
{
    if (in_transaction(connection_)) {
        connection_->execute("SAVEPOINT " + name_);
    } else {
        transaction_ = sql_create_transaction(connection_);
        transaction_->begin();
    }
    open_ = true;
}

sql_savepoint::~sql_savepoint()
{
    if (!open_)
        return;
    if (transaction_)
        return; // its own destructor rolls back
    try {
        connection_->execute("ROLLBACK TO SAVEPOINT " + name_);
        connection_->execute("RELEASE SAVEPOINT " + name_);
    } catch (const std::exception&) {
        // A destructor never throws; the connection reports the error and its lease drops it.
    }
}

void sql_savepoint::release()
{
    if (transaction_)
        transaction_->commit();
    else
        connection_->execute("RELEASE SAVEPOINT " + name_);
    open_ = false;
}

} // namespace tav
