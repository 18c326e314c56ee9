// The upsert that answers a column of the row it wrote (its id, say), which the generic
// writes do not give. On the caller's leased connection; throws sql_exception when the
// text does not prepare, a bind fails or the statement fails (a constraint among them).
#pragma once

#include "db/sql_column_value.h"
#include "db/sql_name.h"

#include <cstdint>
#include <vector>

namespace tav {

class sql_connection;

// Inserts the values, or on a conflict assigns them all to the existing row, and answers
// column 0 of the returned row (the `returning` column) as an unsigned 64-bit value, 0
// when no row comes back.
std::uint64_t sql_upsert_returning(sql_connection* connection, sql_name table, sql_name returning,
                                   const std::vector<sql_column_value>& values);

} // namespace tav
