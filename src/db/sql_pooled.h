// Runs one database operation on a connection leased for the call. The lease ends when the
// call returns or throws: the connection goes back to the pool unless it reports an error.
#pragma once

#include "db/sql_connection_proxy.h"

namespace tav {

template <typename Operation>
auto sql_pooled(Operation&& operation)
{
    sql_connection_proxy lease;
    return operation(lease.get());
}

} // namespace tav
