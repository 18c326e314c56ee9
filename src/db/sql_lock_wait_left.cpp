#include "db/sql_lock_wait_left.h"

#include "db/sql_connection.h"

namespace tav {

sql_lock_wait_left::sql_lock_wait_left(sql_connection* connection, std::chrono::milliseconds spent)
    : connection_(connection)
{
    connection_->spend_lock_wait(spent);
}

sql_lock_wait_left::~sql_lock_wait_left()
{
    connection_->set_lock_wait(true);
}

} // namespace tav
