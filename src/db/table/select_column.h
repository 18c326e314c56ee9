// Reads one column of every row of a table: the access lists load their hashes with it.
// On the caller's leased connection; throws sql_exception on a database failure.
#pragma once

#include "db/sql_name.h"

#include <string>
#include <vector>

namespace tav {

class sql_connection;

// The column's bytes of every row, in the order the rows arrive; NULL gives an empty string.
std::vector<std::string> select_column(sql_connection* connection, sql_name table, sql_name column);

} // namespace tav
