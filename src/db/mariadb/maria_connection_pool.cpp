/*
 * Checks that the settings are complete and opens connections with them; create returns a
 * connection after connect has succeeded, never a half-open one.
 */
#include "db/mariadb/maria_connection_pool.h"

#include "db/mariadb/maria_connection.h"

namespace tav {

bool maria_connection_pool::valid() const
{
    return !database.empty() && !host.empty() && !user.empty() && port != 0;
}

std::shared_ptr<sql_connection> maria_connection_pool::create()
{
    auto connection = std::make_shared<maria_connection>();
    connection->connect(host, port, database, user, password, timeout);
    return connection;
}

} // namespace tav
