#include "db/mariadb/maria_transaction.h"

#include "db/mariadb/maria_check.h"
#include "db/mariadb/maria_connection.h"
#include "db/mariadb/maria_exception.h"
#include "db/sql_connection.h"

#include <mysql.h>

namespace tav {

namespace {

void run(sql_connection* connection, std::string_view sql)
{
    auto* handle = connection ? static_cast<MYSQL*>(connection->handle()) : nullptr;
    if (!handle)
        throw maria_exception("MariaDB connection is closed");
    if (const int result = mysql_real_query(handle, sql.data(), sql.size()); result != 0)
    {
        maria_remember_failure(connection);
        maria_check(handle, result);
    }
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
