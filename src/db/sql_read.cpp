/*
 * Reads counts, existence, rows and single values from a table, with no condition, one condition
 * or a list of them. Each connection form builds its SQL text, prepares it, binds the condition's
 * values if there are any, runs it and hands the running query to a small fetch function that
 * steps it and collects the result. The forms without a connection lease one from the pool for
 * that single call and go through the connection forms. Statements are local to the helpers, so
 * they end before both the text and the lease they depend on.
 */
#include "db/sql_read.h"

#include "db/sql_bind.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_statement.h"
#include "db/sql_text.h"

namespace tav {

namespace {

// The text lives in the caller's frame until the statement made from it has ended.
template <typename Condition>
std::shared_ptr<sql_statement> prepare_bound(sql_connection* connection, const std::string& text,
                                             const Condition& condition)
{
    // The statement keeps only a view of the text, so a temporary string must be made in the
    // caller's expression, as the functions below do, and not in here.
    auto statement = sql_prepare_statement(connection, text);
    if constexpr (std::is_same_v<Condition, sql_column_value>)
        sql_bind_value(statement, condition);
    else
        sql_bind_values(statement, condition);
    // Run after binding and before the first next(), the order a query needs; the caller gets a
    // statement standing before its first row.
    statement->run();
    return statement;
}

// The first column of the next row as a number. No row, a NULL and a stored 0 all answer 0, so a
// caller that must tell them apart reads a variant instead.
std::uint64_t first_uint64(sql_query* query)
{
    return query->next() ? query->get_uint64(0) : 0;
}

// Serves a single condition and a list alike: the type of the condition selects the bind call in
// prepare_bound.
template <typename Condition>
std::uint64_t count(sql_connection* connection, const std::string& text, const Condition& condition)
{
    auto statement = prepare_bound(connection, text, condition);
    return first_uint64(statement.get());
}

template <typename Condition>
bool exists(sql_connection* connection, const std::string& text, const Condition& condition)
{
    // Whether a first row comes is the whole answer; no column is read. The temporary statement
    // lives to the end of this expression, so it is still there while next() steps it.
    return prepare_bound(connection, text, condition)->next();
}

// Runs a query without parameters and hands it to the fetch operation.
template <typename Fetch>
auto fetch_plain(sql_connection* connection, const std::string& text, Fetch fetch)
{
    // The query ends with this function, after the fetch has returned. A fetch must therefore
    // answer something that owns its data: a get_string_view result would dangle.
    auto query = sql_prepare_query(connection, text);
    query->run();
    return fetch(query.get());
}

// The counterpart of fetch_plain for a text with parameters; the same rule on what a fetch may
// answer holds, as the statement ends here too.
template <typename Condition, typename Fetch>
auto fetch_bound(sql_connection* connection, const std::string& text, const Condition& condition, Fetch fetch)
{
    auto statement = prepare_bound(connection, text, condition);
    return fetch(static_cast<sql_query*>(statement.get()));
}

// Copies the row the query stands on into a name-to-value row without stepping. The caller must
// have had true from next() first.
std::shared_ptr<sql_row> make_row(sql_query* query)
{
    auto row = std::make_shared<sql_row>();
    int count = query->column_count();
    // A negative count would turn into a huge size in the cast, so it reserves nothing; the loop
    // below then runs no turn and the row stays empty.
    row->reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        row->insert(std::string_view(query->column_name(i)), query->get_variant(i));
    return row;
}

// Only column 0 of the current row is taken, whatever else was selected.
std::shared_ptr<sql_variant> make_value(sql_query* query)
{
    return std::make_shared<sql_variant>(query->get_variant(0));
}

// The sql_fetch functions are overloaded for plain and shared pointers, so their bare names cannot
// be deduced as a template argument; these lambdas settle on the plain-pointer form. first_uint64
// has one form and is passed directly.
const auto fetch_row = [](sql_query* q) { return sql_fetch_row(q); };
const auto fetch_rows = [](sql_query* q) { return sql_fetch_rows(q); };
const auto fetch_value = [](sql_query* q) { return sql_fetch_value(q); };
const auto fetch_values = [](sql_query* q) { return sql_fetch_values(q); };

} // namespace

// Takes one step, so a later call on the same query goes on with the following row; nullptr means
// that no row was left.
std::shared_ptr<sql_row> sql_fetch_row(sql_query* query)
{
    return query->next() ? make_row(query) : nullptr;
}

// nullptr means no row. A row whose value is NULL still answers a variant, so the two cases stay
// apart.
std::shared_ptr<sql_variant> sql_fetch_value(sql_query* query)
{
    return query->next() ? make_value(query) : nullptr;
}

// Steps to the end and holds the whole result in memory. It starts at the next row: on a result of
// three rows, after one sql_fetch_row, it answers two. If a step throws, the rows gathered so far
// are lost with it.
sql_rows sql_fetch_rows(sql_query* query)
{
    sql_rows rows;
    while (query->next())
        rows.push_back(make_row(query));
    return rows;
}

// As sql_fetch_rows, but keeps the first column of each row; a NULL keeps its place in the list,
// so there is one entry for each row.
sql_values sql_fetch_values(sql_query* query)
{
    sql_values values;
    while (query->next())
        values.push_back(make_value(query));
    return values;
}

// The shared forms only borrow the query, and the pointer must not be empty: it is used without a
// test.
std::shared_ptr<sql_row> sql_fetch_row(const std::shared_ptr<sql_query>& query) { return sql_fetch_row(query.get()); }
std::shared_ptr<sql_variant> sql_fetch_value(const std::shared_ptr<sql_query>& query) { return sql_fetch_value(query.get()); }
sql_rows sql_fetch_rows(const std::shared_ptr<sql_query>& query) { return sql_fetch_rows(query.get()); }
sql_values sql_fetch_values(const std::shared_ptr<sql_query>& query) { return sql_fetch_values(query.get()); }

std::uint64_t sql_count(sql_connection* connection, sql_name table)
{
    return fetch_plain(connection, sql_count_text(table), first_uint64);
}

std::uint64_t sql_count_where(sql_connection* connection, sql_name table, const sql_column_value& condition)
{
    // The condition goes in twice, once to build the text and once to fill its parameters. Both
    // must be the same one, or the values would not match the places made for them. The other
    // conditional reads below follow the same pattern.
    return count(connection, sql_count_where_text(table, condition), condition);
}

std::uint64_t sql_count_where_all(sql_connection* connection, sql_name table, const sql_column_values& conditions)
{
    return count(connection, sql_count_where_all_text(table, conditions), conditions);
}

bool sql_exists_where(sql_connection* connection, sql_name table, const sql_column_value& condition)
{
    // The text must yield no row when nothing matches, because exists() looks at the presence of a
    // row and not at its content.
    return exists(connection, sql_exists_where_text(table, condition), condition);
}

bool sql_exists_where_all(sql_connection* connection, sql_name table, const sql_column_values& conditions)
{
    return exists(connection, sql_exists_where_all_text(table, conditions), conditions);
}

std::shared_ptr<sql_row> sql_select_row(sql_connection* connection, sql_name table, sql_name columns)
{
    // One step is made, so of several rows only the first the database yields is read; no order is
    // asked for here.
    return fetch_plain(connection, sql_select_text(table, columns), fetch_row);
}

std::shared_ptr<sql_row> sql_select_row_where(sql_connection* connection, sql_name table, sql_name columns,
                                              const sql_column_value& condition)
{
    return fetch_bound(connection, sql_select_where_text(table, columns, condition), condition, fetch_row);
}

std::shared_ptr<sql_row> sql_select_row_where_all(sql_connection* connection, sql_name table, sql_name columns,
                                                  const sql_column_values& conditions)
{
    return fetch_bound(connection, sql_select_where_all_text(table, columns, conditions), conditions, fetch_row);
}

std::shared_ptr<sql_variant> sql_select_value_where(sql_connection* connection, sql_name table, sql_name column,
                                                    const sql_column_value& condition)
{
    // The column is a sql_name and could hold a list, but fetch_value reads index 0: "id,name"
    // would answer the id alone.
    return fetch_bound(connection, sql_select_where_text(table, column, condition), condition, fetch_value);
}

std::shared_ptr<sql_variant> sql_select_value_where_all(sql_connection* connection, sql_name table, sql_name column,
                                                        const sql_column_values& conditions)
{
    return fetch_bound(connection, sql_select_where_all_text(table, column, conditions), conditions, fetch_value);
}

sql_rows sql_select_rows(sql_connection* connection, sql_name table, sql_name columns)
{
    // Nothing limits the result here: every row of the table is loaded.
    return fetch_plain(connection, sql_select_text(table, columns), fetch_rows);
}

sql_rows sql_select_rows_where(sql_connection* connection, sql_name table, sql_name columns,
                               const sql_column_value& condition)
{
    return fetch_bound(connection, sql_select_where_text(table, columns, condition), condition, fetch_rows);
}

sql_rows sql_select_rows_where_all(sql_connection* connection, sql_name table, sql_name columns,
                                   const sql_column_values& conditions)
{
    return fetch_bound(connection, sql_select_where_all_text(table, columns, conditions), conditions, fetch_rows);
}

sql_values sql_select_values(sql_connection* connection, sql_name table, sql_name column)
{
    return fetch_plain(connection, sql_select_text(table, column), fetch_values);
}

sql_values sql_select_values_where(sql_connection* connection, sql_name table, sql_name column,
                                   const sql_column_value& condition)
{
    return fetch_bound(connection, sql_select_where_text(table, column, condition), condition, fetch_values);
}

sql_values sql_select_values_where_all(sql_connection* connection, sql_name table, sql_name column,
                                       const sql_column_values& conditions)
{
    return fetch_bound(connection, sql_select_where_all_text(table, column, conditions), conditions, fetch_values);
}

// Takes a list of conditions; select_uint64_by takes a single one. Both answer 0 when no row
// matches, with no sign of the difference from a stored 0.
std::uint64_t select_uint64(sql_connection* connection, sql_name table, sql_name column,
                            const sql_column_values& conditions)
{
    return fetch_bound(connection, sql_select_where_all_text(table, column, conditions), conditions, first_uint64);
}

std::uint64_t select_uint64_by(sql_connection* connection, sql_name table, sql_name column,
                               const sql_column_value& condition)
{
    return fetch_bound(connection, sql_select_where_text(table, column, condition), condition, first_uint64);
}

std::string select_string(sql_connection* connection, sql_name table, sql_name column,
                          const sql_column_values& conditions)
{
    // get_string answers a string of its own, which outlives the statement. No row answers an
    // empty string, the same as an empty or NULL value.
    return fetch_bound(connection, sql_select_where_all_text(table, column, conditions), conditions,
                       [](sql_query* q) { return q->next() ? q->get_string(0) : std::string(); });
}

std::string select_string_by(sql_connection* connection, sql_name table, sql_name column,
                             const sql_column_value& condition)
{
    return fetch_bound(connection, sql_select_where_text(table, column, condition), condition,
                       [](sql_query* q) { return q->next() ? q->get_string(0) : std::string(); });
}

std::uint64_t sql_count(sql_name table)
{
    // The connection argument selects the overload above, so this is no recursion. Capturing by
    // reference is enough, since sql_pooled runs the lambda before it returns. The result is
    // complete before the lease gives the connection back.
    return sql_pooled([&](sql_connection* c) { return sql_count(c, table); });
}

std::uint64_t sql_count_where(sql_name table, const sql_column_value& condition)
{
    return sql_pooled([&](sql_connection* c) { return sql_count_where(c, table, condition); });
}

std::uint64_t sql_count_where_all(sql_name table, const sql_column_values& conditions)
{
    return sql_pooled([&](sql_connection* c) { return sql_count_where_all(c, table, conditions); });
}

bool sql_exists_where(sql_name table, const sql_column_value& condition)
{
    // Each of these calls takes its own lease, so it does not run inside a transaction the caller
    // has open on another connection. Work that must check and then write as one uses the forms
    // that take a connection.
    return sql_pooled([&](sql_connection* c) { return sql_exists_where(c, table, condition); });
}

bool sql_exists_where_all(sql_name table, const sql_column_values& conditions)
{
    return sql_pooled([&](sql_connection* c) { return sql_exists_where_all(c, table, conditions); });
}

std::shared_ptr<sql_row> sql_select_row(sql_name table, sql_name columns)
{
    return sql_pooled([&](sql_connection* c) { return sql_select_row(c, table, columns); });
}

std::shared_ptr<sql_row> sql_select_row_where(sql_name table, sql_name columns, const sql_column_value& condition)
{
    return sql_pooled([&](sql_connection* c) { return sql_select_row_where(c, table, columns, condition); });
}

std::shared_ptr<sql_row> sql_select_row_where_all(sql_name table, sql_name columns,
                                                  const sql_column_values& conditions)
{
    return sql_pooled([&](sql_connection* c) { return sql_select_row_where_all(c, table, columns, conditions); });
}

std::shared_ptr<sql_variant> sql_select_value_where(sql_name table, sql_name column, const sql_column_value& condition)
{
    // nullptr for no row and a variant for a NULL come through the lease unchanged.
    return sql_pooled([&](sql_connection* c) { return sql_select_value_where(c, table, column, condition); });
}

std::shared_ptr<sql_variant> sql_select_value_where_all(sql_name table, sql_name column,
                                                        const sql_column_values& conditions)
{
    return sql_pooled([&](sql_connection* c) { return sql_select_value_where_all(c, table, column, conditions); });
}

sql_rows sql_select_rows(sql_name table, sql_name columns)
{
    // The connection stays leased until the last row is read, so a large table holds it for as
    // long as loading takes.
    return sql_pooled([&](sql_connection* c) { return sql_select_rows(c, table, columns); });
}

sql_rows sql_select_rows_where(sql_name table, sql_name columns, const sql_column_value& condition)
{
    return sql_pooled([&](sql_connection* c) { return sql_select_rows_where(c, table, columns, condition); });
}

sql_rows sql_select_rows_where_all(sql_name table, sql_name columns, const sql_column_values& conditions)
{
    return sql_pooled([&](sql_connection* c) { return sql_select_rows_where_all(c, table, columns, conditions); });
}

sql_values sql_select_values(sql_name table, sql_name column)
{
    return sql_pooled([&](sql_connection* c) { return sql_select_values(c, table, column); });
}

sql_values sql_select_values_where(sql_name table, sql_name column, const sql_column_value& condition)
{
    return sql_pooled([&](sql_connection* c) { return sql_select_values_where(c, table, column, condition); });
}

sql_values sql_select_values_where_all(sql_name table, sql_name column, const sql_column_values& conditions)
{
    // The values are collected inside the lambda, so the returned list needs neither the statement
    // nor the connection any more.
    return sql_pooled([&](sql_connection* c) { return sql_select_values_where_all(c, table, column, conditions); });
}

} // namespace tav
