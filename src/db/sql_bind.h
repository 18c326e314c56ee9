// Binding sql_column_value records by their value's tag, always by index (from 0). A NULL
// value binds nothing and takes no placeholder: the text builder writes " IS NULL" or
// " = NULL" in its place, so both agree on the numbering. Throws what the bind throws.
#pragma once

#include "db/sql_column_value.h"

#include <memory>
#include <vector>

namespace tav {

class sql_statement;

// Binds at index 0; answers 1, or 0 for NULL.
int sql_bind_value(sql_statement* statement, const sql_column_value& value);
int sql_bind_value(const std::shared_ptr<sql_statement>& statement, const sql_column_value& value);
// Binds at the index; answers the next free index (unchanged for NULL).
int sql_bind_value_at(sql_statement* statement, const sql_column_value& value, int index);
int sql_bind_value_at(const std::shared_ptr<sql_statement>& statement, const sql_column_value& value, int index);
// Binds from index 0, skipping NULLs; answers the next free index.
int sql_bind_values(sql_statement* statement, const std::vector<sql_column_value>& values);
int sql_bind_values(const std::shared_ptr<sql_statement>& statement, const std::vector<sql_column_value>& values);
// Binds from the index, skipping NULLs; answers the next free index.
int sql_bind_values_at(sql_statement* statement, const std::vector<sql_column_value>& values, int index);
int sql_bind_values_at(const std::shared_ptr<sql_statement>& statement, const std::vector<sql_column_value>& values,
                       int index);

// Binds any value at the index, NULL included (the VALUES list of an insert, where every
// value has its own placeholder).
void sql_bind_variant_at(sql_statement* statement, const sql_variant& value, int index);

} // namespace tav
