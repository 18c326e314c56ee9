// The SQL text builder: table and column names (sql_name, constants of our code) and
// sql_column_value records become statement texts with positional '?' placeholders. A NULL
// in a condition or an assignment is written into the text (" IS NULL", " = NULL") and has
// no placeholder; in an insert's VALUES list every value has its "?". Placeholders stand in
// the order: VALUES list, assignments, conditions; the generic row operations bind in that
// order. Insert-ignore and upsert texts take the MariaDB wording when the connection
// is_maria(), the SQLite wording otherwise. Lists must hold at least one record, else
// sql_exception is thrown. Every builder has a string form and a stream form (the same
// arguments, then the stream) writing the same text. Stateless; callable from any thread.
#pragma once

#include "db/sql_column_value.h"
#include "db/sql_name.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace tav {

class sql_connection;

using sql_column_values = std::vector<sql_column_value>;

std::string sql_count_text(sql_name table);
std::string sql_count_where_text(sql_name table, const sql_column_value& condition);
std::string sql_count_where_all_text(sql_name table, const sql_column_values& conditions);
std::string sql_exists_where_text(sql_name table, const sql_column_value& condition);
std::string sql_exists_where_all_text(sql_name table, const sql_column_values& conditions);
std::string sql_remove_text(sql_name table);
std::string sql_remove_where_text(sql_name table, const sql_column_value& condition);
std::string sql_remove_where_all_text(sql_name table, const sql_column_values& conditions);
std::string sql_select_text(sql_name table, sql_name columns);
std::string sql_select_where_text(sql_name table, sql_name columns, const sql_column_value& condition);
std::string sql_select_where_all_text(sql_name table, sql_name columns, const sql_column_values& conditions);
std::string sql_update_column_text(sql_name table, const sql_column_value& assignment);
std::string sql_update_column_where_text(sql_name table, const sql_column_value& assignment,
                                         const sql_column_value& condition);
std::string sql_update_column_where_all_text(sql_name table, const sql_column_value& assignment,
                                             const sql_column_values& conditions);
std::string sql_update_text(sql_name table, const sql_column_values& assignments);
std::string sql_update_where_text(sql_name table, const sql_column_values& assignments,
                                  const sql_column_value& condition);
std::string sql_update_where_all_text(sql_name table, const sql_column_values& assignments,
                                      const sql_column_values& conditions);
std::string sql_insert_column_text(sql_name table, const sql_column_value& value);
std::string sql_insert_text(sql_name table, const sql_column_values& values);
std::string sql_where_text(const sql_column_value& condition);
std::string sql_where_all_text(const sql_column_values& conditions);
// Both begin without a blank: a caller appending them supplies it.
std::string sql_order_by_text(sql_name ordering);
std::string sql_limit_text(std::uint64_t count);

std::string sql_insert_ignore_column_text(const sql_connection* connection, sql_name table,
                                          const sql_column_value& value);
std::string sql_insert_ignore_text(const sql_connection* connection, sql_name table, const sql_column_values& values);
std::string sql_upsert_column_text(const sql_connection* connection, sql_name table, const sql_column_value& value);
std::string sql_upsert_text(const sql_connection* connection, sql_name table, const sql_column_values& values);
// The update clause always has the column's placeholder, also for a NULL value.
std::string sql_upsert_returning_column_text(const sql_connection* connection, sql_name table, sql_name returning,
                                             const sql_column_value& value);
std::string sql_upsert_returning_text(const sql_connection* connection, sql_name table, sql_name returning,
                                      const sql_column_values& values);

std::ostream& sql_count_text(sql_name table, std::ostream& out);
std::ostream& sql_count_where_text(sql_name table, const sql_column_value& condition, std::ostream& out);
std::ostream& sql_count_where_all_text(sql_name table, const sql_column_values& conditions, std::ostream& out);
// The one text with only a stream form: "SELECT 1 FROM " and the table.
std::ostream& sql_exists_text(sql_name table, std::ostream& out);
std::ostream& sql_exists_where_text(sql_name table, const sql_column_value& condition, std::ostream& out);
std::ostream& sql_exists_where_all_text(sql_name table, const sql_column_values& conditions, std::ostream& out);
std::ostream& sql_remove_text(sql_name table, std::ostream& out);
std::ostream& sql_remove_where_text(sql_name table, const sql_column_value& condition, std::ostream& out);
std::ostream& sql_remove_where_all_text(sql_name table, const sql_column_values& conditions, std::ostream& out);
std::ostream& sql_select_text(sql_name table, sql_name columns, std::ostream& out);
std::ostream& sql_select_where_text(sql_name table, sql_name columns, const sql_column_value& condition,
                                    std::ostream& out);
std::ostream& sql_select_where_all_text(sql_name table, sql_name columns, const sql_column_values& conditions,
                                        std::ostream& out);
std::ostream& sql_update_column_text(sql_name table, const sql_column_value& assignment, std::ostream& out);
std::ostream& sql_update_column_where_text(sql_name table, const sql_column_value& assignment,
                                           const sql_column_value& condition, std::ostream& out);
std::ostream& sql_update_column_where_all_text(sql_name table, const sql_column_value& assignment,
                                               const sql_column_values& conditions, std::ostream& out);
std::ostream& sql_update_text(sql_name table, const sql_column_values& assignments, std::ostream& out);
std::ostream& sql_update_where_text(sql_name table, const sql_column_values& assignments,
                                    const sql_column_value& condition, std::ostream& out);
std::ostream& sql_update_where_all_text(sql_name table, const sql_column_values& assignments,
                                        const sql_column_values& conditions, std::ostream& out);
std::ostream& sql_insert_column_text(sql_name table, const sql_column_value& value, std::ostream& out);
std::ostream& sql_insert_text(sql_name table, const sql_column_values& values, std::ostream& out);
std::ostream& sql_where_text(const sql_column_value& condition, std::ostream& out);
std::ostream& sql_where_all_text(const sql_column_values& conditions, std::ostream& out);
std::ostream& sql_order_by_text(sql_name ordering, std::ostream& out);
std::ostream& sql_limit_text(std::uint64_t count, std::ostream& out);
std::ostream& sql_insert_ignore_column_text(const sql_connection* connection, sql_name table,
                                            const sql_column_value& value, std::ostream& out);
std::ostream& sql_insert_ignore_text(const sql_connection* connection, sql_name table, const sql_column_values& values,
                                     std::ostream& out);
std::ostream& sql_upsert_column_text(const sql_connection* connection, sql_name table, const sql_column_value& value,
                                     std::ostream& out);
std::ostream& sql_upsert_text(const sql_connection* connection, sql_name table, const sql_column_values& values,
                              std::ostream& out);
std::ostream& sql_upsert_returning_column_text(const sql_connection* connection, sql_name table, sql_name returning,
                                               const sql_column_value& value, std::ostream& out);
std::ostream& sql_upsert_returning_text(const sql_connection* connection, sql_name table, sql_name returning,
                                        const sql_column_values& values, std::ostream& out);

} // namespace tav
