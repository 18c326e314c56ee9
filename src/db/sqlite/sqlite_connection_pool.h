// The pool that opens SQLite connections on one database file, each with the pool's key (if
// any) and journal setting. Configure it (path, key, wal) before installing it with
// sql_set_pool and before the first lease; afterwards it is only read, from any thread.
#pragma once

#include "db/sql_connection_pool.h"
#include "db/sqlite/sqlite_connection.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/filesystem/path.hpp>

namespace tav {

class sqlite_connection_pool : public sql_connection_pool
{
public:
    // The environment variable that may hold the database key; unset, the file is plain.
    static constexpr const char* key_variable = "TAVRINE_DATABASE_KEY";

    sqlite_connection_pool() = default;

    bool valid() const override { return !path.empty(); }
    // Opens a connection: open, set_key when a key is set, set_wal(true) when wal is set.
    // Throws sqlite_exception; the half-made connection is closed.
    std::shared_ptr<sql_connection> create() override;

    void set_path(const char* value) { path = value ? value : ""; }
    // Stored in its generic form, runs of '/' collapsed into one.
    void set_path(const boost::filesystem::path& value);
    void set_key(const char* value) { key = value ? value : ""; }
    void set_key(std::string_view value) { key.assign(value); }
    // Takes the key from the environment variable when it is set and not empty; answers
    // whether it did. The key is applied with sqlite3_key and never written to SQL or logs.
    bool set_key_from_environment(const char* variable = key_variable);

    std::string key;
    std::string path;
    std::int32_t flags = 6; // SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
    std::int32_t busy_timeout = sqlite_connection::default_busy_timeout_ms;
    bool wal = false;
};

} // namespace tav
