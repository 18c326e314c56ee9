/*
 * Shortens a connection's lock wait for a scope; the end restores the whole wait only if
 * spend_lock_wait answered true.
 */
#include "db/sql_lock_wait_left.h"

#include "db/sql_connection.h"

namespace tav {

sql_lock_wait_left::sql_lock_wait_left(sql_connection* connection, std::chrono::milliseconds spent, bool seen_held)
    : connection_(connection), shortened_(connection->spend_lock_wait(spent, seen_held))
{
}

sql_lock_wait_left::~sql_lock_wait_left()
{
    if (shortened_)
        connection_->set_lock_wait(true);
}

} // namespace tav
