/*
 * Turns the pool's stored settings into an opened, keyed and journalled connection, and prepares
 * the path and key that those settings hold.
 */
#include "db/sqlite/sqlite_connection_pool.h"

#include "db/sqlite/sqlite_connection.h"

#include <cstdlib>

namespace tav {

std::shared_ptr<sql_connection> sqlite_connection_pool::create()
{
    auto connection = std::make_shared<sqlite_connection>();
    connection->open(path, flags, busy_timeout);
    // The key goes in before set_wal, which reads the file and could make nothing of encrypted
    // pages.
    if (!key.empty())
        connection->set_key(key);
    if (wal)
        connection->set_wal(true);
    return connection;
}

void sqlite_connection_pool::set_path(const boost::filesystem::path& value)
{
    std::string text = value.generic_string();
    std::string collapsed;
    collapsed.reserve(text.size());
    // A '/' is dropped when the last character kept is one too: data//db///a becomes data/db/a.
    for (char c : text)
        if (c != '/' || collapsed.empty() || collapsed.back() != '/')
            collapsed.push_back(c);
    path = std::move(collapsed);
}

bool sqlite_connection_pool::set_key_from_environment(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || !*value)
        return false;
    key = value;
    return true;
}

} // namespace tav
