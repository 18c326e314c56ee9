#include "db/table/hash_list_table.h"

#include "core/clock.h"
#include "db/sql_write.h"
#include "db/table/select_column.h"
#include "db/table/sql_upsert_returning.h"

namespace tav {

std::uint64_t hash_list_add(sql_connection* connection, sql_name table, std::string_view hash)
{
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    // Bound as a blob: the same bytes bound as text would never match the stored row.
    return sql_upsert_returning(connection, table, "id", {{now, "created"}, {sql_variant{hash, true}, "hash"}});
}

std::uint32_t hash_list_remove(sql_connection* connection, sql_name table, std::string_view hash)
{
    return static_cast<std::uint32_t>(sql_remove_where(connection, table, {sql_variant{hash, true}, "hash"}));
}

std::vector<std::string> hash_list_get_hashes(sql_connection* connection, sql_name table)
{
    return select_column(connection, table, "hash");
}

} // namespace tav
