/*
 * Checkpoints, compacts, inspects and re-encrypts the SQLite file. The work is done in the forms
 * that take a plain connection pointer; the shared_ptr forms unwrap theirs, and the forms without
 * a connection hold a lease while they call the same code. Schema questions go through the
 * statement and query classes, the rest calls SQLite on the native handle and has its result code
 * checked.
 */
#include "db/sqlite/sqlite_maintenance.h"

#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sql_statement.h"
#include "db/sqlite/sqlite_check.h"
#include "db/sqlite/sqlite_cipher.h"
#include "db/sqlite/sqlite_exception.h"

#include <sqlite3.h>

namespace tav {

namespace {

// The comparison is case-sensitive, so "Room" does not find a table created as "room".
constexpr std::string_view table_exists_sql = "SELECT 1 FROM sqlite_master WHERE name = ?";
constexpr std::string_view column_exists_sql = "SELECT 1 FROM pragma_table_info(?) WHERE name = ?";
// Lists SQLite's own sqlite_sequence too, once a table uses AUTOINCREMENT.
constexpr std::string_view get_tables_sql = "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name";

sqlite3* native(sql_connection* connection)
{
    if (!connection)
        throw sqlite_exception(SQLITE_MISUSE, "No database connection");
    return sqlite_handle(connection);
}

void exec(sql_connection* connection, const char* sql)
{
    // sqlite3_exec runs each statement of the text in turn and stops at the first that fails; with
    // no callback, rows are dropped.
    sqlite_check(connection, sqlite3_exec(native(connection), sql, nullptr, nullptr, nullptr));
}

} // namespace

void sqlite_checkpoint(sql_connection* connection)
{
    // TRUNCATE needs the other readers and writers out of the way: it waits for them through the
    // busy handler and fails with SQLITE_BUSY when that gives up.
    sqlite_check(connection,
                 sqlite3_wal_checkpoint_v2(native(connection), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr));
}

void sqlite_vacuum(sql_connection* connection)
{
    // SQLite refuses to vacuum inside an open transaction, so the caller must have ended its own.
    exec(connection, "vacuum");
}

bool sqlite_table_exists(sql_connection* connection, std::string_view name)
{
    auto statement = sql_prepare_statement(connection, table_exists_sql);
    statement->bind(name);
    statement->run();
    return statement->next();
}

bool sqlite_column_exists(sql_connection* connection, std::string_view table, std::string_view column)
{
    auto statement = sql_prepare_statement(connection, column_exists_sql);
    statement->bind(table);
    statement->bind(column);
    statement->run();
    return statement->next();
}

std::vector<std::string> sqlite_get_tables(sql_connection* connection)
{
    auto query = sql_prepare_query(connection, get_tables_sql);
    query->run();
    std::vector<std::string> tables;
    // The view points into the current row and ends with the next step, so each name is copied
    // into the vector.
    while (query->next())
        tables.emplace_back(query->get_string_view(0));
    return tables;
}

void sqlite_rekey(sql_connection* connection, std::string_view key)
{
    sqlite3* db = native(connection);
    // Everything into the main file first: the WAL cannot be re-encrypted in place.
    sqlite_check(connection, sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr));
    exec(connection, "VACUUM");
    // In WAL mode the VACUUM has just written its pages to the log again; leaving that mode copies
    // them into the main file and removes the log, so the rekey finds a single file.
    exec(connection, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;");
    // The scheme is chosen before the rekey, which writes the pages in it.
    sqlite_select_cipher(db);
    sqlite_check(connection, sqlite3_rekey(db, key.data(), static_cast<int>(key.size())));
}

void sqlite_checkpoint(const std::shared_ptr<sql_connection>& connection) { sqlite_checkpoint(connection.get()); }
void sqlite_vacuum(const std::shared_ptr<sql_connection>& connection) { sqlite_vacuum(connection.get()); }

bool sqlite_table_exists(const std::shared_ptr<sql_connection>& connection, std::string_view name)
{
    return sqlite_table_exists(connection.get(), name);
}

bool sqlite_column_exists(const std::shared_ptr<sql_connection>& connection, std::string_view table,
                          std::string_view column)
{
    return sqlite_column_exists(connection.get(), table, column);
}

std::vector<std::string> sqlite_get_tables(const std::shared_ptr<sql_connection>& connection)
{
    return sqlite_get_tables(connection.get());
}

void sqlite_rekey(const std::shared_ptr<sql_connection>& connection, std::string_view key)
{
    sqlite_rekey(connection.get(), key);
}

void sqlite_checkpoint()
{
    sql_connection_proxy lease;
    sqlite_checkpoint(lease.get());
}

void sqlite_vacuum()
{
    sql_connection_proxy lease;
    sqlite_vacuum(lease.get());
}

bool sqlite_table_exists(std::string_view name)
{
    sql_connection_proxy lease;
    return sqlite_table_exists(lease.get(), name);
}

bool sqlite_column_exists(std::string_view table, std::string_view column)
{
    sql_connection_proxy lease;
    return sqlite_column_exists(lease.get(), table, column);
}

std::vector<std::string> sqlite_get_tables()
{
    // The lease outlives the query inside the call, and the names returned own their text, so they
    // stay good after it ends.
    sql_connection_proxy lease;
    return sqlite_get_tables(lease.get());
}

void sqlite_rekey(std::string_view key)
{
    sql_connection_proxy lease;
    sqlite_rekey(lease.get(), key);
}

} // namespace tav
