// The removal of one text that the room, direct and quantum units share: the texts quoting
// it are marked quote_removed, then it is deleted (the schema's foreign keys take its files
// and mentions and clear the quoting texts' quoted_id). Both statements run on one
// statement object, all or nothing: inside the caller's transaction when one is open, else
// in one of its own (sql_savepoint). Answers the rows the delete removed; throws
// sql_exception, after undoing its own changes, when either statement fails.
#pragma once

#include "db/sql_factory.h"
#include "db/sql_savepoint.h"
#include "db/table/table_statement.h"

#include <cstdint>
#include <string_view>

namespace tav {

// Both texts take the same ids, bound in the order given.
template <typename... Ids>
std::uint32_t remove_quoted_text(sql_connection* connection, std::string_view savepoint_name,
                                 std::string_view unquote_sql, std::string_view remove_sql, const Ids&... ids)
{
    sql_savepoint savepoint(connection, savepoint_name);
    const auto statement = sql_create_statement(connection);
    statement->prepare(unquote_sql);
    bind_values(statement.get(), ids...);
    statement->execute();
    statement->clear();
    statement->prepare(remove_sql);
    bind_values(statement.get(), ids...);
    const auto removed = static_cast<std::uint32_t>(statement->execute());
    savepoint.release();
    return removed;
}

} // namespace tav
