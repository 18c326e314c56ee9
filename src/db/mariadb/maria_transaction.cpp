#include "db/mariadb/maria_transaction.h"

#include "db/mariadb/maria_exception.h"
#include "db/sql_connection.h"

namespace tav {

namespace {

// The connection's own execute, which throws the server's error and remembers a lost connection.
void run(sql_connection* connection, std::string_view sql)
{
    if (!connection)
        throw maria_exception("MariaDB connection is closed");
    connection->execute(sql);
}

} // namespace

maria_transaction::~maria_transaction()
{
    if (!open_)
        return;
    try
    {
        run(connection_, "ROLLBACK");
    }
    catch (const std::exception&)
    {
    }
}

void maria_transaction::begin()
{
    run(connection_, "BEGIN");
    open_ = true;
}

void maria_transaction::commit()
{
    run(connection_, "COMMIT");
    open_ = false;
}

void maria_transaction::rollback()
{
    run(connection_, "ROLLBACK");
    open_ = false;
}

} // namespace tav
