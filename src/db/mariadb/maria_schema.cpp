/*
 * Answers questions about the current database from information_schema. The existence checks bind
 * the names as parameters and only ask whether a first row comes back; the listing copies one name
 * per row. The overloads lead to the one that takes a plain connection pointer, and those without
 * a connection lease one that lasts until the answer is ready.
 */
#include "db/mariadb/maria_schema.h"

#include "db/mariadb/maria_query.h"
#include "db/mariadb/maria_statement.h"
#include "db/sql_connection_proxy.h"

namespace tav {

namespace {

// Only the current database counts: a table of the same name elsewhere on the server (or in
// information_schema itself) must not stop ours from being created.
constexpr std::string_view table_exists_sql =
    "SELECT 1 FROM information_schema.tables WHERE table_schema = (SELECT database()) AND table_name = ?";
// The parameters are bound in this order: table, then column.
constexpr std::string_view column_exists_sql =
    "SELECT 1 FROM information_schema.columns WHERE table_schema = (SELECT database()) AND table_name = ? AND "
    "column_name = ?";
// With no database selected, database() is NULL and the comparison matches nothing: the list is
// empty and the two checks above answer false.
constexpr std::string_view get_tables_sql =
    "SELECT table_name FROM information_schema.tables WHERE table_schema = (SELECT database()) ORDER BY table_name";

} // namespace

// The row's content does not matter, so no column is read. information_schema.tables lists views
// too, so a view of that name counts.
bool maria_table_exists(sql_connection* connection, std::string_view table)
{
    auto statement = std::make_shared<maria_statement>(connection, table_exists_sql);
    statement->bind(table);
    statement->run();
    return statement->next();
}

bool maria_table_exists(const std::shared_ptr<sql_connection>& connection, std::string_view table)
{
    return maria_table_exists(connection.get(), table);
}

// The statement lives inside the inner call and is closed before the lease ends.
bool maria_table_exists(std::string_view table)
{
    sql_connection_proxy lease;
    return maria_table_exists(lease.get(), table);
}

// False as well when the table itself does not exist.
bool maria_column_exists(sql_connection* connection, std::string_view table, std::string_view column)
{
    auto statement = std::make_shared<maria_statement>(connection, column_exists_sql);
    statement->bind(table);
    statement->bind(column);
    statement->run();
    return statement->next();
}

bool maria_column_exists(const std::shared_ptr<sql_connection>& connection, std::string_view table,
                         std::string_view column)
{
    return maria_column_exists(connection.get(), table, column);
}

bool maria_column_exists(std::string_view table, std::string_view column)
{
    sql_connection_proxy lease;
    return maria_column_exists(lease.get(), table, column);
}

std::vector<std::string> maria_get_tables(sql_connection* connection)
{
    std::vector<std::string> tables;
    auto query = std::make_shared<maria_query>(connection, get_tables_sql);
    query->run();
    // The view ends with the next call of next(), so each name is copied into the vector.
    while (query->next())
        tables.emplace_back(query->get_string_view(0));
    return tables;
}

std::vector<std::string> maria_get_tables(const std::shared_ptr<sql_connection>& connection)
{
    return maria_get_tables(connection.get());
}

std::vector<std::string> maria_get_tables()
{
    sql_connection_proxy lease;
    return maria_get_tables(lease.get());
}

} // namespace tav
