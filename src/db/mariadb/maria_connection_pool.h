// The connection pool of a MariaDB database: sql_connection_pool's idle list, and the settings
// every new connection is made with. The settings are plain members, filled by the code that
// builds the pool before it hands out its first connection; nothing guards them.
#pragma once

#include "db/sql_connection_pool.h"

#include <cstdint>
#include <string>

namespace tav {

class maria_connection_pool : public sql_connection_pool
{
public:
    // Database, host and user set and a port other than 0; the password may stay empty.
    bool valid() const override;
    // A new maria_connection made with the settings; throws what connecting throws.
    std::shared_ptr<sql_connection> create() override;

    std::string database;
    std::string host;
    std::string password;
    std::string user;
    // Seconds for the connect, every read and every write; 0 leaves the connector's defaults.
    std::uint32_t timeout = 0;
    std::uint16_t port = 0;
};

} // namespace tav
