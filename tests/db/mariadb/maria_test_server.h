// The MariaDB server that the test script starts, installed as the process-wide pool. Test
// programs may run at once against the same database, so every table a test makes has a
// random name (or is a temporary table, which only its own connection sees); tables made
// through `make_table` are dropped afterwards.
#pragma once

#include "core/hex.h"
#include "crypto/random.h"
#include "db/mariadb/maria_connection_pool.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tav::test {

inline std::shared_ptr<maria_connection_pool> maria_test_pool()
{
    const char* host = std::getenv("TAV_TEST_MARIADB_HOST");
    const char* port = std::getenv("TAV_TEST_MARIADB_PORT");
    const char* user = std::getenv("TAV_TEST_MARIADB_USER");
    const char* password = std::getenv("TAV_TEST_MARIADB_PASSWORD");
    const char* database = std::getenv("TAV_TEST_MARIADB_DATABASE");
    if (!host || !port || !user || !database)
        return nullptr;
    auto pool = std::make_shared<maria_connection_pool>();
    pool->host = host;
    pool->port = static_cast<std::uint16_t>(std::stoul(port));
    pool->user = user;
    pool->password = password ? password : "";
    pool->database = database;
    pool->timeout = 30;
    return pool;
}

class maria_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pool = maria_test_pool();
        if (!pool)
            GTEST_SKIP() << "no MariaDB server: TAV_TEST_MARIADB_* are not set";
        sql_set_pool(pool);
        lease.emplace();
        connection = lease->get();
    }

    void TearDown() override
    {
        if (!pool)
            return;
        // A test that made its connection fail leaves it to be dropped: the tables go
        // through the next lease, a fresh connection then.
        lease.reset();
        if (!tables.empty())
        {
            sql_connection_proxy cleanup;
            for (const auto& table : tables)
                cleanup->try_execute("DROP TABLE IF EXISTS " + table);
        }
        sql_set_pool(std::shared_ptr<sql_connection_pool>());
    }

    // A new table of a random name with the given column definitions.
    std::string make_table(const std::string& columns)
    {
        auto name = "t_" + to_hex(random_bytes(6));
        connection->execute("CREATE TABLE " + name + " (" + columns + ")");
        tables.push_back(name);
        return name;
    }

    std::shared_ptr<maria_connection_pool> pool;
    std::optional<sql_connection_proxy> lease;
    sql_connection* connection = nullptr;
    std::vector<std::string> tables;
};

} // namespace tav::test
