/*
 * Runs insert and delete statements whose text the caller supplies, so the values are bound
 * strictly in placeholder order: two key ids, the user, the position. The list form goes through
 * the single insert once per non-null mention and sums the changed rows.
 */
#include "db/table/mention_rows.h"

#include "db/sql_factory.h"
#include "db/table/table_statement.h"
#include "message/mention_data.h"

namespace tav {

std::uint32_t mention_insert(sql_connection* connection, std::string_view sql, std::uint64_t first,
                             std::uint64_t second, std::uint64_t user_id, std::uint32_t position)
{
    return execute_change(connection, sql, first, second, user_id, position);
}

std::uint32_t mention_insert_all(sql_connection* connection, std::string_view sql, std::uint64_t first,
                                 std::uint64_t second, const mention_list& mentions)
{
    std::uint32_t inserted = 0;
    for (const auto& mention : mentions)
        if (mention)
            inserted += mention_insert(connection, sql, first, second, mention->user_id, mention->position);
    return inserted;
}

std::uint32_t mention_remove(sql_connection* connection, std::string_view sql, std::uint64_t text_id)
{
    return execute_change(connection, sql, text_id);
}

} // namespace tav
