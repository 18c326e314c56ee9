// Small steps that the table units repeat around a prepared statement: binding a list of
// values in placeholder order (also the same list several times over, for the UNION texts
// whose branches each repeat the condition), answering whether a first row came, reading
// column 0 of the first row, running a one-statement query or change, reading mapped
// columns, and the LIKE pattern of a search. The bind helpers throw
// what a bind throws (sql_exception); the readers throw what a failing step throws.
#pragma once

#include "db/sql_factory.h"
#include "db/sql_statement.h"
#include "db/table/column_map.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace tav {

// Binds each value to the next placeholder, by its own type: pass ids as std::uint64_t,
// texts as std::string_view.
template <typename... Values>
void bind_values(sql_statement* statement, const Values&... values)
{
    (statement->bind(values), ...);
}

template <typename... Values>
void bind_repeated(sql_statement* statement, int times, const Values&... values)
{
    for (int i = 0; i < times; ++i)
        bind_values(statement, values...);
}

// Runs a bound query and answers whether it yields a row.
inline bool has_row(sql_query* query)
{
    query->run();
    return query->next();
}

// Runs a bound query: column 0 of its first row, 0 without a row or for NULL.
inline std::uint64_t first_uint64(sql_query* query)
{
    return has_row(query) ? query->get_uint64(0) : 0;
}

// Runs a bound query: column 0 of its first row as a boolean, false without a row.
inline bool first_bool(sql_query* query)
{
    return has_row(query) && query->get_bool(0);
}

// Runs a bound query: column 0 of every row, as an ascending set of unique ids.
inline std::set<std::uint64_t> read_id_set(sql_query* query)
{
    query->run();
    std::set<std::uint64_t> ids;
    while (query->next())
        ids.insert(query->get_uint64(0));
    return ids;
}

// One statement prepared on the connection, bound with the values and run: whether a row
// comes, column 0 of the first row (0 or false without one), column 0 of every row as a set
// of ids, or the rows a change changed.
template <typename... Values>
bool query_has_row(sql_connection* connection, std::string_view sql, const Values&... values)
{
    const auto statement = sql_prepare_statement(connection, sql);
    bind_values(statement.get(), values...);
    return has_row(statement.get());
}

template <typename... Values>
std::uint64_t query_uint64(sql_connection* connection, std::string_view sql, const Values&... values)
{
    const auto statement = sql_prepare_statement(connection, sql);
    bind_values(statement.get(), values...);
    return first_uint64(statement.get());
}

template <typename... Values>
bool query_bool(sql_connection* connection, std::string_view sql, const Values&... values)
{
    const auto statement = sql_prepare_statement(connection, sql);
    bind_values(statement.get(), values...);
    return first_bool(statement.get());
}

template <typename... Values>
std::set<std::uint64_t> query_id_set(sql_connection* connection, std::string_view sql, const Values&... values)
{
    const auto statement = sql_prepare_statement(connection, sql);
    bind_values(statement.get(), values...);
    return read_id_set(statement.get());
}

template <typename... Values>
std::uint32_t execute_change(sql_connection* connection, std::string_view sql, const Values&... values)
{
    const auto statement = sql_prepare_statement(connection, sql);
    bind_values(statement.get(), values...);
    return static_cast<std::uint32_t>(statement->execute());
}

// Column readers for the readers that map columns by index: a column the statement does not
// have (no_column) reads as 0, false or empty, as NULL does.
inline std::uint64_t column_uint64(sql_query* query, int column)
{
    return column == no_column ? 0 : query->get_uint64(column);
}

inline std::uint32_t column_uint32(sql_query* query, int column)
{
    return column == no_column ? 0 : query->get_uint32(column);
}

inline bool column_bool(sql_query* query, int column)
{
    return column != no_column && query->get_bool(column);
}

// Valid until the next step.
inline std::string_view column_bytes(sql_query* query, int column)
{
    return column == no_column ? std::string_view{} : query->get_string_view(column);
}

// SQLite refuses a longer LIKE pattern in the statement's step.
inline constexpr std::size_t like_pattern_limit_bytes = 50'000;

// False for a search text whose pattern the database would refuse: a search finds nothing
// for it, as for a text without a match.
inline bool like_pattern_fits(std::string_view text)
{
    return text.size() + 2 <= like_pattern_limit_bytes;
}

// The search text between two '%': '%' and '_' inside it stay wildcards.
inline std::string like_pattern(std::string_view text)
{
    std::string pattern;
    pattern.reserve(text.size() + 2);
    pattern += '%';
    pattern += text;
    pattern += '%';
    return pattern;
}

} // namespace tav
