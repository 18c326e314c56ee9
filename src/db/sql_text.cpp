/*
 * Builds statement texts by appending fragments to a std::string: small helpers write one
 * condition, one assignment, the insert head and the WHERE part, and the public builders join
 * them. Longer texts grow out of shorter ones, so a count, select, update or remove with
 * conditions is its plain text passed through with_where. Only the texts whose wording differs
 * between backends look at the connection. The number and order of the placeholders written here
 * must match what the binding code supplies.
 */
#include "db/sql_text.h"

#include "db/sql_connection.h"
#include "db/sql_exception.h"

#include <ostream>

namespace tav {

namespace {

using values = sql_column_values;

// Stops an empty list before a helper writes for it: a WHERE or SET part would end in nothing, and
// insert_head writes its first "?" without looking at the list again.
void require(const values& list)
{
    if (list.empty())
        throw sql_exception("An SQL text needs at least one column");
}

// A NULL needs IS NULL because in SQL a comparison with "= NULL" is never true. For a column a,
// the value 5 gives "a = ?" and NULL gives "a IS NULL", so a binder must skip NULLs to stay in
// step with the placeholders.
void condition(std::string& s, const sql_column_value& v)
{
    s.append(v.column.view());
    s.append(v.value.is_null() ? " IS NULL" : " = ?");
}

// The SET counterpart of condition: here "= NULL" is right, since it stores a NULL instead of
// comparing with one.
void assignment(std::string& s, const sql_column_value& v)
{
    s.append(v.column.view());
    s.append(v.value.is_null() ? " = NULL" : " = ?");
}

void where(std::string& s, const sql_column_value& v)
{
    s.append("WHERE ");
    condition(s, v);
}

// Joins with AND, so a row must meet all conditions. For a = 1 and b NULL the text is "WHERE a = ?
// AND b IS NULL": one placeholder for two records.
void where(std::string& s, const values& list)
{
    require(list);
    s.append("WHERE ");
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i)
            s.append(" AND ");
        condition(s, list[i]);
    }
}

// The caller has already written SET or the update clause; a = 1 and b NULL then add "a = ?, b =
// NULL".
void assignments(std::string& s, const values& list)
{
    require(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i)
            s.append(", ");
        assignment(s, list[i]);
    }
}

// Every value has its own "?", NULL included: the insert binds NULL there itself.
void insert_head(std::string& s, std::string_view verb, sql_name table, const values& list)
{
    require(list);
    s.append(verb);
    s.append(table.view());
    s.push_back('(');
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i)
            s.append(", ");
        s.append(list[i].column.view());
    }
    // The first "?" stands outside the loop, which then starts at 1: three columns give "VALUES(?"
    // and two times ", ?".
    s.append(") VALUES(?");
    for (std::size_t i = 1; i < list.size(); ++i)
        s.append(", ?");
    s.push_back(')');
}

void insert_head(std::string& s, std::string_view verb, sql_name table, const sql_column_value& v)
{
    s.append(verb);
    s.append(table.view());
    s.push_back('(');
    s.append(v.column.view());
    s.append(") VALUES(?)");
}

// A null connection counts as not MariaDB, so a caller without a connection gets the SQLite
// wording.
bool maria(const sql_connection* connection)
{
    return connection && connection->is_maria();
}

// Blanks at both ends let the clause go straight between the VALUES list and the first assignment.
std::string_view update_clause(const sql_connection* connection)
{
    return maria(connection) ? " ON DUPLICATE KEY UPDATE " : " ON CONFLICT DO UPDATE SET ";
}

std::string head(std::string_view verb, sql_name table)
{
    std::string s(verb);
    s.append(table.view());
    return s;
}

// Takes the text by value to extend it and hand it back. The type of c picks the where overload,
// single record or list, and the blank is added here because the plain texts end without one.
template <typename Condition>
std::string with_where(std::string s, const Condition& c)
{
    s.push_back(' ');
    where(s, c);
    return s;
}

} // namespace

std::string sql_count_text(sql_name table) { return head("SELECT COUNT(*) FROM ", table); }
std::string sql_count_where_text(sql_name table, const sql_column_value& c) { return with_where(sql_count_text(table), c); }
std::string sql_count_where_all_text(sql_name table, const values& c) { return with_where(sql_count_text(table), c); }

// Selects the constant 1 for each matching row; no LIMIT is added, so the answer lies in whether a
// first row comes back.
std::string sql_exists_where_text(sql_name table, const sql_column_value& c)
{
    return with_where(head("SELECT 1 FROM ", table), c);
}

std::string sql_exists_where_all_text(sql_name table, const values& c)
{
    return with_where(head("SELECT 1 FROM ", table), c);
}

std::string sql_remove_text(sql_name table) { return head("DELETE FROM ", table); }
std::string sql_remove_where_text(sql_name table, const sql_column_value& c) { return with_where(sql_remove_text(table), c); }
std::string sql_remove_where_all_text(sql_name table, const values& c) { return with_where(sql_remove_text(table), c); }

// columns is one name copied as it stands, so a selection of several columns must already contain
// its commas.
std::string sql_select_text(sql_name table, sql_name columns)
{
    std::string s("SELECT ");
    s.append(columns.view());
    s.append(" FROM ");
    s.append(table.view());
    return s;
}

std::string sql_select_where_text(sql_name table, sql_name columns, const sql_column_value& c)
{
    return with_where(sql_select_text(table, columns), c);
}

std::string sql_select_where_all_text(sql_name table, sql_name columns, const values& c)
{
    return with_where(sql_select_text(table, columns), c);
}

// Assignments come before the conditions that with_where appends, so their placeholders take the
// lower indexes. Used alone, the text updates every row.
std::string sql_update_column_text(sql_name table, const sql_column_value& a)
{
    std::string s = head("UPDATE ", table);
    s.append(" SET ");
    assignment(s, a);
    return s;
}

std::string sql_update_column_where_text(sql_name table, const sql_column_value& a, const sql_column_value& c)
{
    return with_where(sql_update_column_text(table, a), c);
}

std::string sql_update_column_where_all_text(sql_name table, const sql_column_value& a, const values& c)
{
    return with_where(sql_update_column_text(table, a), c);
}

std::string sql_update_text(sql_name table, const values& a)
{
    std::string s = head("UPDATE ", table);
    s.append(" SET ");
    assignments(s, a);
    return s;
}

std::string sql_update_where_text(sql_name table, const values& a, const sql_column_value& c)
{
    return with_where(sql_update_text(table, a), c);
}

// With assignments a = 1 and b NULL and condition c = 2 on table t: "UPDATE t SET a = ?, b = NULL
// WHERE c = ?", two placeholders for three records. An empty list on either side throws.
std::string sql_update_where_all_text(sql_name table, const values& a, const values& c)
{
    return with_where(sql_update_text(table, a), c);
}

std::string sql_insert_column_text(sql_name table, const sql_column_value& v)
{
    std::string s;
    insert_head(s, "INSERT INTO ", table, v);
    return s;
}

std::string sql_insert_text(sql_name table, const values& v)
{
    std::string s;
    insert_head(s, "INSERT INTO ", table, v);
    return s;
}

std::string sql_where_text(const sql_column_value& c)
{
    std::string s;
    where(s, c);
    return s;
}

std::string sql_where_all_text(const values& c)
{
    std::string s;
    where(s, c);
    return s;
}

std::string sql_order_by_text(sql_name ordering) { return head("ORDER BY ", ordering); }
// The count goes into the text as digits, not as a placeholder, so appending a limit shifts no
// bind index.
std::string sql_limit_text(std::uint64_t count) { return "LIMIT " + std::to_string(count); }

// MariaDB changes the verb, SQLite adds a suffix; the column and its placeholder are the same, so
// binding doesn't depend on the backend.
std::string sql_insert_ignore_column_text(const sql_connection* connection, sql_name table, const sql_column_value& v)
{
    std::string s;
    if (maria(connection))
        insert_head(s, "INSERT IGNORE INTO ", table, v);
    else {
        insert_head(s, "INSERT INTO ", table, v);
        s.append(" ON CONFLICT DO NOTHING");
    }
    return s;
}

std::string sql_insert_ignore_text(const sql_connection* connection, sql_name table, const values& v)
{
    std::string s;
    if (maria(connection))
        insert_head(s, "INSERT IGNORE INTO ", table, v);
    else {
        insert_head(s, "INSERT INTO ", table, v);
        s.append(" ON CONFLICT DO NOTHING");
    }
    return s;
}

// The value appears twice, so a = 5 has two placeholders, one for the insert and one for the
// update; a NULL has just the insert's.
std::string sql_upsert_column_text(const sql_connection* connection, sql_name table, const sql_column_value& v)
{
    std::string s = sql_insert_column_text(table, v);
    s.append(update_clause(connection));
    assignment(s, v);
    return s;
}

std::string sql_upsert_text(const sql_connection* connection, sql_name table, const values& v)
{
    std::string s = sql_insert_text(table, v);
    s.append(update_clause(connection));
    assignments(s, v);
    return s;
}

// Writes the update clause without assignment(), so there are two placeholders whatever the value
// is, and a NULL must be bound at both.
std::string sql_upsert_returning_column_text(const sql_connection* connection, sql_name table, sql_name returning,
                                             const sql_column_value& v)
{
    std::string s = sql_insert_column_text(table, v);
    s.append(update_clause(connection));
    s.append(v.column.view());
    s.append(" = ? RETURNING ");
    s.append(returning.view());
    return s;
}

// Built on sql_upsert_text, so here a NULL takes no placeholder in the update clause; RETURNING
// has to come last.
std::string sql_upsert_returning_text(const sql_connection* connection, sql_name table, sql_name returning,
                                      const values& v)
{
    std::string s = sql_upsert_text(connection, table, v);
    s.append(" RETURNING ");
    s.append(returning.view());
    return s;
}

// Stream forms: the same texts.
std::ostream& sql_count_text(sql_name t, std::ostream& out) { return out << sql_count_text(t); }
std::ostream& sql_count_where_text(sql_name t, const sql_column_value& c, std::ostream& out) { return out << sql_count_where_text(t, c); }
// The string is complete before anything is written, so an empty list throws and leaves the stream
// as it was.
std::ostream& sql_count_where_all_text(sql_name t, const values& c, std::ostream& out) { return out << sql_count_where_all_text(t, c); }
std::ostream& sql_exists_text(sql_name t, std::ostream& out) { return out << "SELECT 1 FROM " << t.view(); }
std::ostream& sql_exists_where_text(sql_name t, const sql_column_value& c, std::ostream& out) { return out << sql_exists_where_text(t, c); }
std::ostream& sql_exists_where_all_text(sql_name t, const values& c, std::ostream& out) { return out << sql_exists_where_all_text(t, c); }
std::ostream& sql_remove_text(sql_name t, std::ostream& out) { return out << sql_remove_text(t); }
std::ostream& sql_remove_where_text(sql_name t, const sql_column_value& c, std::ostream& out) { return out << sql_remove_where_text(t, c); }
std::ostream& sql_remove_where_all_text(sql_name t, const values& c, std::ostream& out) { return out << sql_remove_where_all_text(t, c); }
std::ostream& sql_select_text(sql_name t, sql_name cs, std::ostream& out) { return out << sql_select_text(t, cs); }
std::ostream& sql_select_where_text(sql_name t, sql_name cs, const sql_column_value& c, std::ostream& out) { return out << sql_select_where_text(t, cs, c); }
std::ostream& sql_select_where_all_text(sql_name t, sql_name cs, const values& c, std::ostream& out) { return out << sql_select_where_all_text(t, cs, c); }
std::ostream& sql_update_column_text(sql_name t, const sql_column_value& a, std::ostream& out) { return out << sql_update_column_text(t, a); }
std::ostream& sql_update_column_where_text(sql_name t, const sql_column_value& a, const sql_column_value& c, std::ostream& out) { return out << sql_update_column_where_text(t, a, c); }
std::ostream& sql_update_column_where_all_text(sql_name t, const sql_column_value& a, const values& c, std::ostream& out) { return out << sql_update_column_where_all_text(t, a, c); }
std::ostream& sql_update_text(sql_name t, const values& a, std::ostream& out) { return out << sql_update_text(t, a); }
std::ostream& sql_update_where_text(sql_name t, const values& a, const sql_column_value& c, std::ostream& out) { return out << sql_update_where_text(t, a, c); }
std::ostream& sql_update_where_all_text(sql_name t, const values& a, const values& c, std::ostream& out) { return out << sql_update_where_all_text(t, a, c); }
std::ostream& sql_insert_column_text(sql_name t, const sql_column_value& v, std::ostream& out) { return out << sql_insert_column_text(t, v); }
std::ostream& sql_insert_text(sql_name t, const values& v, std::ostream& out) { return out << sql_insert_text(t, v); }
std::ostream& sql_where_text(const sql_column_value& c, std::ostream& out) { return out << sql_where_text(c); }
std::ostream& sql_where_all_text(const values& c, std::ostream& out) { return out << sql_where_all_text(c); }
std::ostream& sql_order_by_text(sql_name o, std::ostream& out) { return out << sql_order_by_text(o); }
// The digits come from std::to_string, so a hex setting on the stream doesn't alter the number.
std::ostream& sql_limit_text(std::uint64_t n, std::ostream& out) { return out << sql_limit_text(n); }

std::ostream& sql_insert_ignore_column_text(const sql_connection* k, sql_name t, const sql_column_value& v, std::ostream& out)
{
    return out << sql_insert_ignore_column_text(k, t, v);
}

std::ostream& sql_insert_ignore_text(const sql_connection* k, sql_name t, const values& v, std::ostream& out)
{
    return out << sql_insert_ignore_text(k, t, v);
}

std::ostream& sql_upsert_column_text(const sql_connection* k, sql_name t, const sql_column_value& v, std::ostream& out)
{
    return out << sql_upsert_column_text(k, t, v);
}

std::ostream& sql_upsert_text(const sql_connection* k, sql_name t, const values& v, std::ostream& out)
{
    return out << sql_upsert_text(k, t, v);
}

std::ostream& sql_upsert_returning_column_text(const sql_connection* k, sql_name t, sql_name r, const sql_column_value& v,
                                               std::ostream& out)
{
    return out << sql_upsert_returning_column_text(k, t, r, v);
}

std::ostream& sql_upsert_returning_text(const sql_connection* k, sql_name t, sql_name r, const values& v, std::ostream& out)
{
    return out << sql_upsert_returning_text(k, t, r, v);
}

} // namespace tav
