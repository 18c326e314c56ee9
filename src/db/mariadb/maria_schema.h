// What the current MariaDB database holds: whether a table or a column exists, and the names
// of its tables in order. Each runs one prepared query on the given connection (joining the
// caller's transaction), or on a connection leased for the call. Failures throw what the
// query throws (maria_exception).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class sql_connection;

bool maria_table_exists(sql_connection* connection, std::string_view table);
bool maria_table_exists(const std::shared_ptr<sql_connection>& connection, std::string_view table);
bool maria_table_exists(std::string_view table);

bool maria_column_exists(sql_connection* connection, std::string_view table, std::string_view column);
bool maria_column_exists(const std::shared_ptr<sql_connection>& connection, std::string_view table,
                         std::string_view column);
bool maria_column_exists(std::string_view table, std::string_view column);

std::vector<std::string> maria_get_tables(sql_connection* connection);
std::vector<std::string> maria_get_tables(const std::shared_ptr<sql_connection>& connection);
std::vector<std::string> maria_get_tables();

} // namespace tav
