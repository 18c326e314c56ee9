// Another connection on the server's database file holding its write lock, as a backup or an
// operator's shell on the live file would, from when it is made until `end` (or its end).
#pragma once

#include "db/sqlite/sqlite_connection.h"
#include "db/table/sql_util_component.h"

#include <string>
#include <utility>

namespace tav::test {

class write_lock
{
public:
    // The database in the server's root folder.
    explicit write_lock(const std::string& root)
    {
        connection_.open(sql_database_path(root));
        connection_.execute("BEGIN IMMEDIATE");
    }
    ~write_lock() { end(); }
    write_lock(const write_lock&) = delete;
    write_lock& operator=(const write_lock&) = delete;

    void end()
    {
        if (std::exchange(held_, false))
            connection_.try_execute("ROLLBACK");
    }

private:
    sqlite_connection connection_;
    bool held_ = true;
};

} // namespace tav::test
