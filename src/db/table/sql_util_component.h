// The server-wide component that opens the database at start-up: it installs the
// process-wide SQLite connection pool on "tavrine_server.db" in the root folder (encrypted
// with TAVRINE_DATABASE_KEY when that variable is set), creates the tables and the
// stored-file indexes that the file lacks, makes again the weight triggers that are not this
// version's and counts again the weight totals that the rows contradict. init runs once on the main thread, after
// paths_component's init and before config_component loads the config row; it throws every
// failure (sqlite_exception from the database, tav::exception when the owner lacks a
// component). A file this process cannot write stops it, and so does another process's lock
// held past the busy timeout while the start must switch the file to write-ahead logging or
// write; each says so.
#pragma once

#include "core/component.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class sql_connection;
class sqlite_exception;

class sql_util_component : public component
{
public:
    static constexpr std::string_view database_file = "tavrine_server.db";

    using component::component;

    void init() override;

    // The pool's busy timeout when set (tests shorten it); unset, the pool's default.
    std::optional<std::int32_t> busy_timeout_ms;
    // How long a statement waits for another connection's lock: the pool's busy timeout. Work
    // that tries again rather than wait (sql_no_lock_wait) waits no longer in all. Any thread.
    std::chrono::milliseconds lock_wait() const;
};

// The database file in the root folder: one '/' between them, none for an empty root.
std::string sql_database_path(std::string_view root);

// Runs the script of every schema table in creation order, skipping each table the file
// already has; a table that exists is never dropped, and is changed only by the columns added
// to the schema since it was made (sql_schema_added_columns) that it lacks, by those of its
// triggers whose kept text is not this version's, which are made again
// (sql_schema_trigger_list), and by the totals its records contradict, which are counted
// again with a warning logged (sql_schema_recount; the records no total can hold are named in
// another); it also gains the indexes of the stored-file checks that it lacks
// (create_file_reference_indexes). A file that existed is first gone through with every write
// refused: one that needs none is only read and keeps no lock (its write lock is taken and
// given back at once, without waiting, to see that SQLite would let it write). Else all of it
// runs in one transaction that takes the write lock first, waiting for another process's as
// long as the busy timeout, and reads the file's tables and triggers under it. Answers the
// tables it created. Throws sqlite_exception: sql_start_held's when a lock was held past the
// busy timeout, sqlite_connection::unwritable's when SQLite refuses a write as read-only; the
// transaction then rolls back.
std::vector<std::string_view> sql_create_schema(sql_connection* connection, bool existed);

// The failure of a step of the start (`step` says what it could not do, as "make the table
// x") that another process's lock held past the busy timeout: names both, and asks for a
// start once it ends.
sqlite_exception sql_start_held(const sqlite_exception& e, std::string_view step);

} // namespace tav
