// The column view of SQLite queries; all behaviour is sql_column's.
#pragma once

#include "db/sql_column.h"

namespace tav {

class sqlite_column : public sql_column
{
public:
    using sql_column::sql_column;
};

} // namespace tav
