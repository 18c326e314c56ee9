/*
 * Reckons a record's size in bytes as a fixed part, taken from a packed empty record, and a
 * variable part, summed either by an SQL expression or over values in memory. Both sums take their
 * column list from the caller, so they agree only when given the same one.
 */
#include "db/table/record_weight.h"

#include "core/exception.h"
#include "message/data_object.h"

#include <algorithm>

namespace tav {

std::uint64_t record_bytes_without_texts(const data_object& empty, std::uint64_t texts_and_lists)
{
    // With an empty bound of 40 and 3 texts or lists, the answer is 40 + 4 * 3 = 52.
    constexpr std::uint64_t header_growth = 4;
    return empty.packed_size() + header_growth * texts_and_lists;
}

std::string text_bytes_sql(std::string_view row, std::span<const std::string_view> columns)
{
    std::string sql = "(";
    for (const auto column : columns) {
        // A length of 1 means that only the opening parenthesis is there, so the first term gets
        // no plus before it.
        if (sql.size() > 1)
            sql += " + ";
        sql.append("IFNULL(length(CAST(").append(row).append(column).append(" AS BLOB)), 0)");
    }
    return sql += ")";
}

std::uint64_t text_bytes(const std::vector<sql_column_value>& values, std::span<const std::string_view> columns)
{
    std::uint64_t bytes = 0;
    for (const auto& [value, column] : values) {
        if (std::find(columns.begin(), columns.end(), column.view()) == columns.end())
            continue;
        // A weighed column holds text or bytes only.
        if (value.tag() == sql_tag::string)
            bytes += value.get<std::string>().size();
        else if (value.tag() == sql_tag::string_view)
            bytes += value.get<std::string_view>().size();
    }
    return bytes;
}

std::uint64_t weight_total(std::int64_t total, std::string_view table)
{
    if (total < 0)
        throw exception("a total of " + std::string{table} + " is below 0: " + std::to_string(total) +
                        " (counted again at the next start)");
    return static_cast<std::uint64_t>(total);
}

} // namespace tav
