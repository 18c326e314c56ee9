/*
 * Writes the name of an sql_type to a stream, with operator<< forwarding to write_sql_type.
 */
#include "db/sql_type.h"

#include <ostream>

namespace tav {

std::ostream& write_sql_type(std::ostream& out, sql_type type)
{
    switch (type) {
    case sql_type::None: return out << "None";
    case sql_type::MariaDB: return out << "MariaDB";
    case sql_type::SQLite: return out << "SQLite";
    }
    // Reached when a cast number matches no enumerator.
    return out;
}

std::ostream& operator<<(std::ostream& out, sql_type type)
{
    return write_sql_type(out, type);
}

} // namespace tav
