#include "db/table/sql_upsert_returning.h"

#include "db/sql_bind.h"
#include "db/sql_factory.h"
#include "db/sql_statement.h"
#include "db/sql_text.h"

#include <string>

namespace tav {

std::uint64_t sql_upsert_returning(sql_connection* connection, sql_name table, sql_name returning,
                                   const std::vector<sql_column_value>& values)
{
    // The statement keeps a view of its text, so the text must outlive it.
    const std::string sql = sql_upsert_returning_text(connection, table, returning, values);
    const auto statement = sql_prepare_statement(connection, sql);

    // The VALUES list has one placeholder per value, NULL included; the update clause has
    // none for a NULL, which it writes as " = NULL".
    int index = 0;
    for (const auto& value : values)
        sql_bind_variant_at(statement.get(), value.value, index++);
    sql_bind_values_at(statement, values, index);

    statement->run();
    return statement->next() ? statement->get_uint64(0) : 0;
}

} // namespace tav
