// The database backends. The values are kept in the configuration and shown on the console:
// never renumber them.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace tav {

enum class sql_type : std::int32_t
{
    None = 0,
    MariaDB = 1,
    SQLite = 2,
};

// Writes "None", "MariaDB" or "SQLite"; nothing for any other value.
std::ostream& write_sql_type(std::ostream& out, sql_type type);
std::ostream& operator<<(std::ostream& out, sql_type type);

} // namespace tav
