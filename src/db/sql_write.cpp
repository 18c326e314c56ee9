/*
 * Runs single-table writes: each takes its text from the SQL text builders, prepares it, binds the
 * records and answers the changed row count, an insert id or a returned column. The templates
 * serve a single record and a list alike, through the overloads of bind_inserted and bind_from.
 * Binding goes in text order, each step answering the index where the next one starts. The forms
 * without a connection get one from sql_pooled for that call, so several writes in one transaction
 * need the connection forms.
 */
#include "db/sql_write.h"

#include "core/clock.h"
#include "db/sql_bind.h"
#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_statement.h"
#include "db/sql_text.h"

#include <string>

namespace tav {

namespace {

// Both name a column called modified, which the table must have, and add one placeholder after the
// VALUES list. The clause takes effect only when the row already exists; a fresh row gets just the
// inserted values.
constexpr std::string_view touch_maria = " ON DUPLICATE KEY UPDATE modified = ?";
constexpr std::string_view touch_sqlite = " ON CONFLICT DO UPDATE SET modified = ?";

// The VALUES list: every record at its own placeholder, NULL included. Answers the next one.
int bind_inserted(sql_statement* statement, const sql_column_value& value)
{
    sql_bind_variant_at(statement, value.value, 0);
    return 1;
}

// Two records, a = 1 and b NULL, are bound at 0 and 1 and the answer is 2, the index of the first
// placeholder behind VALUES.
int bind_inserted(sql_statement* statement, const sql_column_values& values)
{
    int index = 0;
    for (const auto& value : values)
        sql_bind_variant_at(statement, value.value, index++);
    return index;
}

// Assignments, conditions and update clauses: NULLs are in the text and take no placeholder.
int bind_from(sql_statement* statement, const sql_column_value& value, int index)
{
    return sql_bind_value_at(statement, value, index);
}

// index is the first free placeholder and the answer the next free one. For a = 1 and b NULL from
// index 2, only a is bound, at 2, and 3 is answered.
int bind_from(sql_statement* statement, const sql_column_values& values, int index)
{
    return sql_bind_values_at(statement, values, index);
}

// The text lives in the caller's frame until the statement made from it has ended.
template <typename Bind>
int run(sql_connection* connection, const std::string& text, Bind bind)
{
    auto statement = sql_prepare_statement(connection, text);
    // bind gets a bare pointer to use during this call only: the statement ends when run returns,
    // while the text is still there.
    bind(statement.get());
    return statement->execute();
}

// With no row changed, the connection's last id could belong to an earlier insert, so 0 is
// answered instead.
std::uint64_t inserted_id(sql_connection* connection, int changed)
{
    return changed != 0 ? connection->last_insert_id() : 0;
}

// The id is read after run and from the same connection, since the last insert id belongs to the
// connection that did the insert.
template <typename Values>
std::uint64_t insert(sql_connection* connection, const std::string& text, const Values& values)
{
    int changed = run(connection, text, [&](sql_statement* s) { bind_inserted(s, values); });
    return inserted_id(connection, changed);
}

// A row skipped for a conflict counts 0, so the result tells whether the row was inserted.
template <typename Values>
int insert_ignore(sql_connection* connection, const std::string& text, const Values& values)
{
    return run(connection, text, [&](sql_statement* s) { bind_inserted(s, values); });
}

// MariaDB counts a row changed by ON DUPLICATE KEY UPDATE twice; these statements insert or
// update one row, so both backends answer 1 for either.
int one_row(sql_connection* connection, int changed)
{
    // On MariaDB 2 becomes 1, while 0 and 1 stay as they are; otherwise the count passes
    // unchanged.
    return connection && connection->is_maria() && changed > 1 ? 1 : changed;
}

template <typename Values>
int insert_or_touch(sql_connection* connection, std::string text, const Values& values)
{
    text.append(connection && connection->is_maria() ? touch_maria : touch_sqlite);
    return one_row(connection, run(connection, text, [&](sql_statement* s) {
        // With two records index is 2, so the time lands on the third placeholder, the one in the
        // touch clause.
        int index = bind_inserted(s, values);
        s->bind_at(index, static_cast<std::uint64_t>(system_milliseconds()));
    }));
}

std::uint64_t insert_or_touch_returning(sql_connection* connection, std::string text, sql_name returned,
                                        const sql_column_values& values)
{
    text.append(connection && connection->is_maria() ? touch_maria : touch_sqlite);
    text.append(" RETURNING ");
    text.append(returned.view());
    auto statement = sql_prepare_statement(connection, text);
    // bind_inserted is an argument here, so the VALUES records are bound before its answer serves
    // as the time's index.
    statement->bind_at(bind_inserted(statement.get(), values), static_cast<std::uint64_t>(system_milliseconds()));
    statement->run();
    // Only the first returned column of the first row is read; no row gives 0.
    return statement->next() ? statement->get_uint64(0) : 0;
}

// The records are bound twice. For a = 1 and b NULL the text has two VALUES placeholders and then
// "a = ?, b = NULL": the inner call fills 0 and 1 and answers 2, then bind_from puts a at 2.
template <typename Values>
int upsert(sql_connection* connection, const std::string& text, const Values& values)
{
    return one_row(connection,
                   run(connection, text, [&](sql_statement* s) { bind_from(s, values, bind_inserted(s, values)); }));
}

// Binds one group of records from index 0 and skips NULLs, which is also what a remove with
// conditions needs, as it has no assignments in front.
template <typename Assignments>
int update(sql_connection* connection, const std::string& text, const Assignments& assignments)
{
    return run(connection, text, [&](sql_statement* s) { bind_from(s, assignments, 0); });
}

template <typename Assignments, typename Conditions>
int update_where(sql_connection* connection, const std::string& text, const Assignments& assignments,
                 const Conditions& conditions)
{
    // The inner bind_from runs first and its answer is where the conditions start. With a = 1, b
    // NULL and condition c = 2, a goes to 0, 1 is answered and c goes to 1.
    return run(connection, text, [&](sql_statement* s) { bind_from(s, conditions, bind_from(s, assignments, 0)); });
}

} // namespace

std::uint64_t sql_insert_column(sql_connection* connection, sql_name table, const sql_column_value& value)
{
    return insert(connection, sql_insert_column_text(table, value), value);
}

std::uint64_t sql_insert(sql_connection* connection, sql_name table, const sql_column_values& values)
{
    return insert(connection, sql_insert_text(table, values), values);
}

int sql_insert_ignore_column(sql_connection* connection, sql_name table, const sql_column_value& value)
{
    // The builder gets the connection too, as the wording depends on the backend.
    return insert_ignore(connection, sql_insert_ignore_column_text(connection, table, value), value);
}

int sql_insert_ignore(sql_connection* connection, sql_name table, const sql_column_values& values)
{
    return insert_ignore(connection, sql_insert_ignore_text(connection, table, values), values);
}

int sql_insert_or_touch_column(sql_connection* connection, sql_name table, const sql_column_value& value)
{
    return insert_or_touch(connection, sql_insert_column_text(table, value), value);
}

int sql_insert_or_touch(sql_connection* connection, sql_name table, const sql_column_values& values)
{
    return insert_or_touch(connection, sql_insert_text(table, values), values);
}

std::uint64_t sql_insert_or_touch_returning(sql_connection* connection, sql_name table, sql_name returned,
                                            const sql_column_values& values)
{
    return insert_or_touch_returning(connection, sql_insert_text(table, values), returned, values);
}

int sql_upsert_column(sql_connection* connection, sql_name table, const sql_column_value& value)
{
    return upsert(connection, sql_upsert_column_text(connection, table, value), value);
}

int sql_upsert(sql_connection* connection, sql_name table, const sql_column_values& values)
{
    return upsert(connection, sql_upsert_text(connection, table, values), values);
}

int sql_update_column(sql_connection* connection, sql_name table, const sql_column_value& assignment)
{
    // Text and binding must get the same records in the same order; a value that is NULL for one
    // and not for the other would shift the placeholders.
    return update(connection, sql_update_column_text(table, assignment), assignment);
}

int sql_update(sql_connection* connection, sql_name table, const sql_column_values& assignments)
{
    return update(connection, sql_update_text(table, assignments), assignments);
}

int sql_update_column_where(sql_connection* connection, sql_name table, const sql_column_value& assignment,
                            const sql_column_value& condition)
{
    return update_where(connection, sql_update_column_where_text(table, assignment, condition), assignment, condition);
}

int sql_update_column_where_all(sql_connection* connection, sql_name table, const sql_column_value& assignment,
                                const sql_column_values& conditions)
{
    return update_where(connection, sql_update_column_where_all_text(table, assignment, conditions), assignment,
                        conditions);
}

int sql_update_where(sql_connection* connection, sql_name table, const sql_column_values& assignments,
                     const sql_column_value& condition)
{
    return update_where(connection, sql_update_where_text(table, assignments, condition), assignments, condition);
}

int sql_update_where_all(sql_connection* connection, sql_name table, const sql_column_values& assignments,
                         const sql_column_values& conditions)
{
    return update_where(connection, sql_update_where_all_text(table, assignments, conditions), assignments,
                        conditions);
}

int sql_remove_all(sql_connection* connection, sql_name table)
{
    // A named string, so that it outlives the temporary statement, which ends with the return
    // expression. There is no placeholder to bind.
    std::string text = sql_remove_text(table);
    return sql_prepare_query(connection, text)->execute();
}

int sql_remove_where(sql_connection* connection, sql_name table, const sql_column_value& condition)
{
    // The DELETE holds no placeholders but those of its condition, so the helper update can bind
    // from 0.
    return update(connection, sql_remove_where_text(table, condition), condition);
}

int sql_remove_where_all(sql_connection* connection, sql_name table, const sql_column_values& conditions)
{
    // An empty list throws while the text is built, so it can't turn into removing every row.
    return update(connection, sql_remove_where_all_text(table, conditions), conditions);
}

// The lambda captures by reference, which is enough because its result is returned from this same
// call. Passing c selects the overload that takes a connection.
std::uint64_t sql_insert_column(sql_name table, const sql_column_value& value)
{
    return sql_pooled([&](sql_connection* c) { return sql_insert_column(c, table, value); });
}

std::uint64_t sql_insert(sql_name table, const sql_column_values& values)
{
    return sql_pooled([&](sql_connection* c) { return sql_insert(c, table, values); });
}

int sql_insert_ignore_column(sql_name table, const sql_column_value& value)
{
    return sql_pooled([&](sql_connection* c) { return sql_insert_ignore_column(c, table, value); });
}

int sql_insert_ignore(sql_name table, const sql_column_values& values)
{
    return sql_pooled([&](sql_connection* c) { return sql_insert_ignore(c, table, values); });
}

int sql_insert_or_touch_column(sql_name table, const sql_column_value& value)
{
    return sql_pooled([&](sql_connection* c) { return sql_insert_or_touch_column(c, table, value); });
}

int sql_insert_or_touch(sql_name table, const sql_column_values& values)
{
    return sql_pooled([&](sql_connection* c) { return sql_insert_or_touch(c, table, values); });
}

int sql_upsert_column(sql_name table, const sql_column_value& value)
{
    return sql_pooled([&](sql_connection* c) { return sql_upsert_column(c, table, value); });
}

int sql_upsert(sql_name table, const sql_column_values& values)
{
    return sql_pooled([&](sql_connection* c) { return sql_upsert(c, table, values); });
}

int sql_update_column(sql_name table, const sql_column_value& assignment)
{
    return sql_pooled([&](sql_connection* c) { return sql_update_column(c, table, assignment); });
}

int sql_update(sql_name table, const sql_column_values& assignments)
{
    return sql_pooled([&](sql_connection* c) { return sql_update(c, table, assignments); });
}

int sql_update_column_where(sql_name table, const sql_column_value& assignment, const sql_column_value& condition)
{
    return sql_pooled([&](sql_connection* c) { return sql_update_column_where(c, table, assignment, condition); });
}

int sql_update_column_where_all(sql_name table, const sql_column_value& assignment, const sql_column_values& conditions)
{
    return sql_pooled([&](sql_connection* c) { return sql_update_column_where_all(c, table, assignment, conditions); });
}

int sql_update_where(sql_name table, const sql_column_values& assignments, const sql_column_value& condition)
{
    return sql_pooled([&](sql_connection* c) { return sql_update_where(c, table, assignments, condition); });
}

// The text is built inside the lambda, so the exception for an empty list is thrown while
// sql_pooled is running.
int sql_update_where_all(sql_name table, const sql_column_values& assignments, const sql_column_values& conditions)
{
    return sql_pooled([&](sql_connection* c) { return sql_update_where_all(c, table, assignments, conditions); });
}

int sql_remove_all(sql_name table)
{
    return sql_pooled([&](sql_connection* c) { return sql_remove_all(c, table); });
}

int sql_remove_where(sql_name table, const sql_column_value& condition)
{
    return sql_pooled([&](sql_connection* c) { return sql_remove_where(c, table, condition); });
}

int sql_remove_where_all(sql_name table, const sql_column_values& conditions)
{
    return sql_pooled([&](sql_connection* c) { return sql_remove_where_all(c, table, conditions); });
}

} // namespace tav
