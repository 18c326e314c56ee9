#include "db/table/select_column.h"

#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sql_text.h"

namespace tav {

std::vector<std::string> select_column(sql_connection* connection, sql_name table, sql_name column)
{
    // The query keeps only a view of its text: the string outlives it.
    const std::string text = sql_select_text(table, column);
    const auto query = sql_prepare_query(connection, text);
    query->run();

    std::vector<std::string> values;
    while (query->next())
        values.push_back(query->get_string(0));
    return values;
}

} // namespace tav
