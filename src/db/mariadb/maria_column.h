// The column view of MariaDB queries; all behaviour is sql_column's.
#pragma once

#include "db/sql_column.h"

namespace tav {

class maria_column : public sql_column
{
public:
    using sql_column::sql_column;
};

} // namespace tav
