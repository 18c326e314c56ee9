/*
 * Picks the backend class for each query, statement and transaction by the type of the connection
 * it will run on. The raw-pointer factories ask is_maria, which first refuses an unknown backend
 * by throwing, then build either the MariaDB or the SQLite class. The shared-pointer forms answer
 * an empty pointer for an empty connection and otherwise pass the plain pointer on, so what they
 * return does not keep the connection alive.
 */
#include "db/sql_factory.h"

#include "db/mariadb/maria_query.h"
#include "db/mariadb/maria_statement.h"
#include "db/mariadb/maria_transaction.h"
#include "db/sql_connection.h"
#include "db/sql_exception.h"
#include "db/sqlite/sqlite_query.h"
#include "db/sqlite/sqlite_statement.h"
#include "db/sqlite/sqlite_transaction.h"

#include <sstream>

namespace tav {

namespace {

// Each backend makes its own classes: a SQLite statement on another backend's handle would
// read foreign memory. A backend without classes here is refused.
void require_known(const sql_connection* connection)
{
    // A null connection passes this check, since it has no type to ask for.
    if (connection && connection->type() != sql_type::SQLite && connection->type() != sql_type::MariaDB) {
        std::ostringstream text;
        text << "No SQL classes for the " << connection->type() << " backend";
        throw sql_exception(text.str());
    }
}

bool is_maria(const sql_connection* connection)
{
    // Checked first, so that false below means SQLite or a null connection, never a third backend
    // that would fall through to the SQLite classes.
    require_known(connection);
    return connection && connection->is_maria();
}

} // namespace

std::shared_ptr<sql_query> sql_create_query(sql_connection* connection)
{
    if (is_maria(connection))
        return std::make_shared<maria_query>(connection);
    // Also reached for a null connection: the raw-pointer forms build the SQLite class on it,
    // where the shared-pointer forms answer nullptr.
    return std::make_shared<sqlite_query>(connection);
}

std::shared_ptr<sql_query> sql_prepare_query(sql_connection* connection, std::string_view sql)
{
    if (is_maria(connection))
        return std::make_shared<maria_query>(connection, sql);
    return std::make_shared<sqlite_query>(connection, sql);
}

std::shared_ptr<sql_statement> sql_create_statement(sql_connection* connection)
{
    if (is_maria(connection))
        return std::make_shared<maria_statement>(connection);
    return std::make_shared<sqlite_statement>(connection);
}

std::shared_ptr<sql_statement> sql_prepare_statement(sql_connection* connection, std::string_view sql)
{
    if (is_maria(connection))
        return std::make_shared<maria_statement>(connection, sql);
    return std::make_shared<sqlite_statement>(connection, sql);
}

std::shared_ptr<sql_transaction> sql_create_transaction(sql_connection* connection)
{
    if (is_maria(connection))
        return std::make_shared<maria_transaction>(connection);
    // Immediate, so that begin() takes the write lock up front and waits for it there, not at the
    // first write.
    return std::make_shared<sqlite_transaction>(connection, /*immediate=*/true);
}

std::shared_ptr<sql_query> sql_create_query(const std::shared_ptr<sql_connection>& connection)
{
    // Tested here because the raw-pointer form would make an object even for null.
    return connection ? sql_create_query(connection.get()) : nullptr;
}

std::shared_ptr<sql_query> sql_prepare_query(const std::shared_ptr<sql_connection>& connection, std::string_view sql)
{
    return connection ? sql_prepare_query(connection.get(), sql) : nullptr;
}

std::shared_ptr<sql_statement> sql_create_statement(const std::shared_ptr<sql_connection>& connection)
{
    return connection ? sql_create_statement(connection.get()) : nullptr;
}

std::shared_ptr<sql_statement> sql_prepare_statement(const std::shared_ptr<sql_connection>& connection,
                                                     std::string_view sql)
{
    return connection ? sql_prepare_statement(connection.get(), sql) : nullptr;
}

std::shared_ptr<sql_transaction> sql_create_transaction(const std::shared_ptr<sql_connection>& connection)
{
    return connection ? sql_create_transaction(connection.get()) : nullptr;
}

} // namespace tav
