/*
 * Turns the connection's lock wait off for a scope; the end turns it on, whatever it was before.
 */
#include "db/sql_no_lock_wait.h"

#include "db/sql_connection.h"

namespace tav {

sql_no_lock_wait::sql_no_lock_wait(sql_connection* connection) : connection_(connection)
{
    connection_->set_lock_wait(false);
}

sql_no_lock_wait::~sql_no_lock_wait()
{
    connection_->set_lock_wait(true);
}

} // namespace tav
