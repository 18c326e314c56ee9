// A fresh database file in a temporary folder, served by an installed SQLite pool with WAL
// on, as the server opens its own; the pool is uninstalled afterwards.
#pragma once

#include "core/temp_folder.h"
#include "db/sql_connection_pool.h"
#include "db/sql_connection_proxy.h"
#include "db/sqlite/sqlite_connection_pool.h"

#include <gtest/gtest.h>

#include <memory>

namespace tav::test {

class sqlite_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pool = std::make_shared<sqlite_connection_pool>();
        pool->set_path(folder.path() / "tavrine_server.db");
        pool->wal = true;
        sql_set_pool(pool);
    }
    void TearDown() override { sql_set_pool(std::shared_ptr<sql_connection_pool>()); }

    temp_folder folder;
    std::shared_ptr<sqlite_connection_pool> pool;
};

} // namespace tav::test
