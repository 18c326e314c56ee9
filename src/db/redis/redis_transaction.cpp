/*
 * Sends the transaction commands over the borrowed connection, with open_ recording whether the
 * destructor still owes a DISCARD.
 */
#include "db/redis/redis_transaction.h"

#include "db/redis/redis_connection.h"
#include "db/redis/redis_exception.h"

namespace tav {

namespace {

void run(redis_connection* connection, std::string_view line)
{
    if (!connection)
        throw redis_exception(std::string_view("Null redisContext"));
    connection->execute(line);
}

} // namespace

redis_transaction::~redis_transaction()
{
    if (!open_)
        return;
    // An exception leaving a destructor would end the process.
    try
    {
        run(connection_, "DISCARD");
    }
    catch (const std::exception&)
    {
    }
}

void redis_transaction::begin()
{
    run(connection_, "MULTI");
    // Set after the command, so a failed MULTI leaves nothing to discard.
    open_ = true;
}

void redis_transaction::commit()
{
    run(connection_, "EXEC");
    open_ = false;
}

void redis_transaction::rollback()
{
    run(connection_, "DISCARD");
    open_ = false;
}

} // namespace tav
