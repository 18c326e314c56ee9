// Generic reads of any table by name: counts, existence tests and selects with conditions
// given as sql_column_value records (joined by AND; a NULL condition tests IS NULL), and the
// fetch operations that turn the rows of a query already run into shared sql_row and
// sql_variant objects, which outlive the statement. No row is no failure: 0, false, an empty
// pointer or an empty vector. A failing prepare, bind or step throws sql_exception.
// Each operation takes the caller's leased connection (and joins whatever transaction the
// caller began on it); the form without a connection leases one of its own for the call,
// outside any transaction of the caller. Callable from any thread holding the lease.
#pragma once

#include "db/sql_column_value.h"
#include "db/sql_name.h"
#include "db/sql_row.h"
#include "db/sql_variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class sql_connection;
class sql_query;

using sql_column_values = std::vector<sql_column_value>;
using sql_rows = std::vector<std::shared_ptr<sql_row>>;
using sql_values = std::vector<std::shared_ptr<sql_variant>>;

// For a query on which run() has been called. A row holds every result column under its
// name; of two columns with the same name it keeps the first.
std::shared_ptr<sql_row> sql_fetch_row(sql_query* query);
std::shared_ptr<sql_row> sql_fetch_row(const std::shared_ptr<sql_query>& query);
std::shared_ptr<sql_variant> sql_fetch_value(sql_query* query);
std::shared_ptr<sql_variant> sql_fetch_value(const std::shared_ptr<sql_query>& query);
sql_rows sql_fetch_rows(sql_query* query);
sql_rows sql_fetch_rows(const std::shared_ptr<sql_query>& query);
sql_values sql_fetch_values(sql_query* query);
sql_values sql_fetch_values(const std::shared_ptr<sql_query>& query);

std::uint64_t sql_count(sql_connection* connection, sql_name table);
std::uint64_t sql_count_where(sql_connection* connection, sql_name table, const sql_column_value& condition);
std::uint64_t sql_count_where_all(sql_connection* connection, sql_name table, const sql_column_values& conditions);
bool sql_exists_where(sql_connection* connection, sql_name table, const sql_column_value& condition);
bool sql_exists_where_all(sql_connection* connection, sql_name table, const sql_column_values& conditions);

// `columns` is one column or a comma-joined list.
std::shared_ptr<sql_row> sql_select_row(sql_connection* connection, sql_name table, sql_name columns);
std::shared_ptr<sql_row> sql_select_row_where(sql_connection* connection, sql_name table, sql_name columns,
                                              const sql_column_value& condition);
std::shared_ptr<sql_row> sql_select_row_where_all(sql_connection* connection, sql_name table, sql_name columns,
                                                  const sql_column_values& conditions);
std::shared_ptr<sql_variant> sql_select_value_where(sql_connection* connection, sql_name table, sql_name column,
                                                    const sql_column_value& condition);
std::shared_ptr<sql_variant> sql_select_value_where_all(sql_connection* connection, sql_name table, sql_name column,
                                                        const sql_column_values& conditions);
sql_rows sql_select_rows(sql_connection* connection, sql_name table, sql_name columns);
sql_rows sql_select_rows_where(sql_connection* connection, sql_name table, sql_name columns,
                               const sql_column_value& condition);
sql_rows sql_select_rows_where_all(sql_connection* connection, sql_name table, sql_name columns,
                                   const sql_column_values& conditions);
sql_values sql_select_values(sql_connection* connection, sql_name table, sql_name column);
sql_values sql_select_values_where(sql_connection* connection, sql_name table, sql_name column,
                                   const sql_column_value& condition);
sql_values sql_select_values_where_all(sql_connection* connection, sql_name table, sql_name column,
                                       const sql_column_values& conditions);

// Column 0 of the first row as an unsigned 64-bit value or a text; 0 or empty when there is
// no row or the value is NULL.
std::uint64_t select_uint64(sql_connection* connection, sql_name table, sql_name column,
                            const sql_column_values& conditions);
std::uint64_t select_uint64_by(sql_connection* connection, sql_name table, sql_name column,
                               const sql_column_value& condition);
std::string select_string(sql_connection* connection, sql_name table, sql_name column,
                          const sql_column_values& conditions);
std::string select_string_by(sql_connection* connection, sql_name table, sql_name column,
                             const sql_column_value& condition);

// Pooled forms.
std::uint64_t sql_count(sql_name table);
std::uint64_t sql_count_where(sql_name table, const sql_column_value& condition);
std::uint64_t sql_count_where_all(sql_name table, const sql_column_values& conditions);
bool sql_exists_where(sql_name table, const sql_column_value& condition);
bool sql_exists_where_all(sql_name table, const sql_column_values& conditions);
std::shared_ptr<sql_row> sql_select_row(sql_name table, sql_name columns);
std::shared_ptr<sql_row> sql_select_row_where(sql_name table, sql_name columns, const sql_column_value& condition);
std::shared_ptr<sql_row> sql_select_row_where_all(sql_name table, sql_name columns,
                                                  const sql_column_values& conditions);
std::shared_ptr<sql_variant> sql_select_value_where(sql_name table, sql_name column, const sql_column_value& condition);
std::shared_ptr<sql_variant> sql_select_value_where_all(sql_name table, sql_name column,
                                                        const sql_column_values& conditions);
sql_rows sql_select_rows(sql_name table, sql_name columns);
sql_rows sql_select_rows_where(sql_name table, sql_name columns, const sql_column_value& condition);
sql_rows sql_select_rows_where_all(sql_name table, sql_name columns, const sql_column_values& conditions);
sql_values sql_select_values(sql_name table, sql_name column);
sql_values sql_select_values_where(sql_name table, sql_name column, const sql_column_value& condition);
sql_values sql_select_values_where_all(sql_name table, sql_name column, const sql_column_values& conditions);

} // namespace tav
