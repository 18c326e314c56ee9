/*
 * Turns column values into bind calls on a statement. The list and shared-pointer forms all lead
 * to the single-value form on a plain pointer, which skips NULL and hands the rest to the variant
 * form, where the stored type picks the bind call. The index is passed in and handed back, so one
 * list can go on where another ended.
 */
#include "db/sql_bind.h"

#include "db/sql_statement.h"

namespace tav {

void sql_bind_variant_at(sql_statement* statement, const sql_variant& value, int index)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Chosen at compile time for each type the variant can hold. A float widens to double,
            // and 8 and 16 bit integers widen to a signed 32 bit one, which holds all their
            // values: an unsigned 65535 stays 65535.
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                statement->bind_at(index, nullptr);
            else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
                // Text and blobs share the same stored types, so only the variant's flag tells
                // them apart.
                if (value.blob())
                    statement->bind_blob_at(index, std::string_view(v));
                else
                    statement->bind_at(index, std::string_view(v));
            } else if constexpr (std::is_same_v<T, float>)
                statement->bind_at(index, static_cast<double>(v));
            else if constexpr (std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::int16_t> ||
                               std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t>)
                statement->bind_at(index, static_cast<std::int32_t>(v));
            else
                statement->bind_at(index, v);
        },
        value.value());
}

int sql_bind_value_at(sql_statement* statement, const sql_column_value& value, int index)
{
    if (value.value.is_null())
        return index;
    sql_bind_variant_at(statement, value.value, index);
    return index + 1;
}

int sql_bind_value_at(const std::shared_ptr<sql_statement>& statement, const sql_column_value& value, int index)
{
    return sql_bind_value_at(statement.get(), value, index);
}

int sql_bind_value(sql_statement* statement, const sql_column_value& value)
{
    return sql_bind_value_at(statement, value, 0);
}

int sql_bind_value(const std::shared_ptr<sql_statement>& statement, const sql_column_value& value)
{
    return sql_bind_value_at(statement.get(), value, 0);
}

int sql_bind_values_at(sql_statement* statement, const std::vector<sql_column_value>& values, int index)
{
    // From index 2, the values 7, NULL and 9 bind 7 at 2 and 9 at 3, and the answer is 4.
    for (const auto& value : values)
        index = sql_bind_value_at(statement, value, index);
    return index;
}

int sql_bind_values_at(const std::shared_ptr<sql_statement>& statement, const std::vector<sql_column_value>& values,
                       int index)
{
    return sql_bind_values_at(statement.get(), values, index);
}

int sql_bind_values(sql_statement* statement, const std::vector<sql_column_value>& values)
{
    return sql_bind_values_at(statement, values, 0);
}

int sql_bind_values(const std::shared_ptr<sql_statement>& statement, const std::vector<sql_column_value>& values)
{
    return sql_bind_values_at(statement.get(), values, 0);
}

} // namespace tav
