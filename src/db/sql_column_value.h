// One condition, assignment or inserted value of the generic row operations: a value and the
// column it belongs to. A NULL value is written into the SQL text (" IS NULL", " = NULL")
// and never bound; every other value is a placeholder. The column name comes from code only.
#pragma once

#include "db/sql_name.h"
#include "db/sql_variant.h"

namespace tav {

struct sql_column_value
{
    sql_variant value;
    sql_name column;
};

} // namespace tav
