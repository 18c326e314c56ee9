// Maintenance of the SQLite file: WAL checkpoint, vacuum, change of the database key and
// schema queries. Each takes the caller's leased connection; the forms without one lease
// their own from the process-wide pool for the call. All throw sqlite_exception.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class sql_connection;

// Moves the whole WAL into the main file and truncates the WAL.
void sqlite_checkpoint(sql_connection* connection);
void sqlite_checkpoint(const std::shared_ptr<sql_connection>& connection);
void sqlite_checkpoint();

void sqlite_vacuum(sql_connection* connection);
void sqlite_vacuum(const std::shared_ptr<sql_connection>& connection);
void sqlite_vacuum();

// Any schema object of that name: a table, but also an index, view or trigger.
bool sqlite_table_exists(sql_connection* connection, std::string_view name);
bool sqlite_table_exists(const std::shared_ptr<sql_connection>& connection, std::string_view name);
bool sqlite_table_exists(std::string_view name);

bool sqlite_column_exists(sql_connection* connection, std::string_view table, std::string_view column);
bool sqlite_column_exists(const std::shared_ptr<sql_connection>& connection, std::string_view table,
                          std::string_view column);
bool sqlite_column_exists(std::string_view table, std::string_view column);

// The names of every table, in ascending order.
std::vector<std::string> sqlite_get_tables(sql_connection* connection);
std::vector<std::string> sqlite_get_tables(const std::shared_ptr<sql_connection>& connection);
std::vector<std::string> sqlite_get_tables();

// Re-encrypts the file with the new key ("sqlcipher" scheme); an empty key decrypts it. The
// connection is left in rollback-journal mode with full synchronous writes; connections
// opened later by a pool with wal set switch back to WAL. Other connections must not be
// using the file meanwhile.
void sqlite_rekey(sql_connection* connection, std::string_view key);
void sqlite_rekey(const std::shared_ptr<sql_connection>& connection, std::string_view key);
void sqlite_rekey(std::string_view key);

} // namespace tav
