// Generic writes of any table by name: inserts, insert-ignores, insert-or-touch, upserts,
// updates and removes with values, assignments and conditions given as sql_column_value
// records. A NULL inserted value is bound as NULL at its own placeholder; a NULL assignment
// or condition is written into the text. Inserts answer the new row's id (0 when no row was
// inserted), the others the number of changed rows. Failures (a constraint violation among
// them) throw sql_exception. None begins or ends a transaction: on the caller's connection
// they join the caller's transaction; the forms without a connection lease one of their own
// for the call and commit by themselves. Callable from any thread holding the lease.
#pragma once

#include "db/sql_column_value.h"
#include "db/sql_name.h"

#include <cstdint>
#include <vector>

namespace tav {

class sql_connection;

using sql_column_values = std::vector<sql_column_value>;

std::uint64_t sql_insert_column(sql_connection* connection, sql_name table, const sql_column_value& value);
std::uint64_t sql_insert(sql_connection* connection, sql_name table, const sql_column_values& values);
int sql_insert_ignore_column(sql_connection* connection, sql_name table, const sql_column_value& value);
int sql_insert_ignore(sql_connection* connection, sql_name table, const sql_column_values& values);
// Inserts, or sets only `modified` of the existing row to the current time (milliseconds).
int sql_insert_or_touch_column(sql_connection* connection, sql_name table, const sql_column_value& value);
int sql_insert_or_touch(sql_connection* connection, sql_name table, const sql_column_values& values);
// The same insert-or-touch, answering column `returned` (an id) of the inserted or the touched
// row; 0 when the statement yields no row.
std::uint64_t sql_insert_or_touch_returning(sql_connection* connection, sql_name table, sql_name returned,
                                            const sql_column_values& values);
int sql_upsert_column(sql_connection* connection, sql_name table, const sql_column_value& value);
int sql_upsert(sql_connection* connection, sql_name table, const sql_column_values& values);
int sql_update_column(sql_connection* connection, sql_name table, const sql_column_value& assignment);
int sql_update(sql_connection* connection, sql_name table, const sql_column_values& assignments);
int sql_update_column_where(sql_connection* connection, sql_name table, const sql_column_value& assignment,
                            const sql_column_value& condition);
int sql_update_column_where_all(sql_connection* connection, sql_name table, const sql_column_value& assignment,
                                const sql_column_values& conditions);
int sql_update_where(sql_connection* connection, sql_name table, const sql_column_values& assignments,
                     const sql_column_value& condition);
int sql_update_where_all(sql_connection* connection, sql_name table, const sql_column_values& assignments,
                         const sql_column_values& conditions);
int sql_remove_all(sql_connection* connection, sql_name table);
int sql_remove_where(sql_connection* connection, sql_name table, const sql_column_value& condition);
int sql_remove_where_all(sql_connection* connection, sql_name table, const sql_column_values& conditions);

// Pooled forms.
std::uint64_t sql_insert_column(sql_name table, const sql_column_value& value);
std::uint64_t sql_insert(sql_name table, const sql_column_values& values);
int sql_insert_ignore_column(sql_name table, const sql_column_value& value);
int sql_insert_ignore(sql_name table, const sql_column_values& values);
int sql_insert_or_touch_column(sql_name table, const sql_column_value& value);
int sql_insert_or_touch(sql_name table, const sql_column_values& values);
int sql_upsert_column(sql_name table, const sql_column_value& value);
int sql_upsert(sql_name table, const sql_column_values& values);
int sql_update_column(sql_name table, const sql_column_value& assignment);
int sql_update(sql_name table, const sql_column_values& assignments);
int sql_update_column_where(sql_name table, const sql_column_value& assignment, const sql_column_value& condition);
int sql_update_column_where_all(sql_name table, const sql_column_value& assignment,
                                const sql_column_values& conditions);
int sql_update_where(sql_name table, const sql_column_values& assignments, const sql_column_value& condition);
int sql_update_where_all(sql_name table, const sql_column_values& assignments, const sql_column_values& conditions);
int sql_remove_all(sql_name table);
int sql_remove_where(sql_name table, const sql_column_value& condition);
int sql_remove_where_all(sql_name table, const sql_column_values& conditions);

} // namespace tav
