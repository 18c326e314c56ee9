/*
 * Tells whether a post sent again is the one already stored. A row is found by its key, then each
 * column of the post is compared with it by kind: null, number or text. A text also has its
 * mentions walked in step with the rows a query returns and its attachments counted, while a
 * single attachment is fetched by its place and put to the same column test. The insert's columns
 * come from the same list through written_columns, so a column added to that list is both written
 * and compared.
 */
#include "db/table/posted_text.h"

#include "db/sql_read.h"
#include "db/sql_row.h"
#include "db/table/table_statement.h"
#include "message/mention_data.h"

#include <algorithm>
#include <type_traits>

namespace tav {

namespace {

// Whether the stored number (its bits as the row reads them back) is the written one,
// compared in the written value's own width: a backend may keep a 32-bit value from 2^31 up as
// a negative integer (a color 0xFF...), which reads back sign-extended.
bool same_number(std::uint64_t bits, const sql_variant& written)
{
    // Take a written 32-bit 0xFF000001 that the backend kept as a negative integer: its bits read
    // back as 0xFFFFFFFFFF000001, and the cast to 32 bits drops the upper half, so the two are
    // equal. Compared in 64 bits they would differ.
    return std::visit(
        [&](const auto& v) {
            using type = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<type, bool>)
                return (bits != 0) == v;
            else if constexpr (std::is_integral_v<type>)
                return static_cast<type>(bits) == v;
            else if constexpr (std::is_arithmetic_v<type>)
                return bits == static_cast<std::uint64_t>(v);
            else
                return false;
        },
        written.value());
}

// Call it only once is_text has held. The view owns nothing, so the value must outlive it.
std::string_view text_of(const sql_variant& value)
{
    return value.tag() == sql_tag::string ? std::string_view(value.get<std::string>())
                                          : value.get<std::string_view>();
}

// A value of another kind never matches: a stored number is not equal to its written digits as
// text.
bool holds(const sql_row& row, std::string_view column, const sql_variant& written)
{
    const auto key = sql_column_key(column);
    const sql_variant& stored = row.get(key);
    // Null is settled first: a column the insert would leave out must be null in the row, and any
    // stored value there is a difference.
    if (written.is_null())
        return stored.is_null();
    if (written.is_number())
        return stored.is_number() && same_number(row.get_uint64(key), written);
    // Bytes or text alike: the other columns compared tell which the write would bind.
    return written.is_text() && stored.is_text() && row.get_string_view(key) == text_of(written);
}

// Order counts, since both sides advance together. With mentions A, null, B, the rows A, B hold; A
// alone fails at the final test, and A, B, C fails inside the loop.
bool mentions_hold(sql_connection* connection, std::string_view sql, std::uint64_t text_id,
                   const std::vector<std::shared_ptr<mention_data>>& mentions)
{
    const auto statement = sql_prepare_statement(connection, sql);
    bind_values(statement.get(), text_id);
    statement->run();
    auto next = mentions.begin();
    const auto skip_null = [&] {
        next = std::find_if(next, mentions.end(), [](const auto& mention) { return mention != nullptr; });
    };
    // Nulls are skipped before the first row and after each advance, so `next` is either the end
    // or a real mention. The end test must stay first in the condition, as the others dereference
    // `next`.
    for (skip_null(); statement->next(); ++next, skip_null()) {
        if (next == mentions.end() || statement->get_uint64(0) != (*next)->user_id ||
            statement->get_uint32(1) != (*next)->position)
            return false;
    }
    // The rows have run out; a mention still waiting here means fewer were stored than this post
    // carries.
    return next == mentions.end();
}

} // namespace

// Works on its own copy, so the caller's list keeps the column. A name that is not in the list
// changes nothing.
sql_column_values without_column(sql_column_values post, std::string_view column)
{
    std::erase_if(post, [&](const sql_column_value& value) { return value.column.view() == column; });
    return post;
}

sql_column_values written_columns(std::uint64_t created, const sql_column_values& post)
{
    // `created` is added here rather than taken from the post, so row_holds does not compare it on
    // account of this insert, and a resend at a later time can still match.
    sql_column_values columns{{created, "created"}};
    columns.reserve(post.size() + 1);
    for (const auto& column : post)
        if (!column.value.is_null())
            columns.push_back(column);
    return columns;
}

// Stops at the first column that differs; an empty post holds for any row.
bool row_holds(const sql_row& row, const sql_column_values& post)
{
    return std::all_of(post.begin(), post.end(), [&](const sql_column_value& column) {
        return holds(row, column.column.view(), column.value);
    });
}

std::optional<posted_row> find_posted_row(sql_connection* connection, sql_name table, const sql_column_values& key,
                                          const sql_column_values& post)
{
    const auto row = sql_select_row_where_all(connection, table, "*", key);
    if (!row)
        return std::nullopt;
    // A row that differs is still answered, with `same` false, so the caller can tell a key in use
    // by another post from a free one.
    return posted_row{row->get_uint64("id"), row_holds(*row, post)};
}

posted_text text_as_posted(sql_connection* connection, const sql_row& row, sql_column_values post,
                           std::string_view mentions_sql, const std::vector<std::shared_ptr<mention_data>>& mentions,
                           std::string_view files_sql)
{
    posted_text text{.id = row.get_uint64("id"),
                     .quoted_id = row.get_uint64("quoted_id"),
                     .quote_removed = row.get_bool("quote_removed")};
    // The mentions are queried only when the columns already match.
    text.same = row_holds(row, without_column(std::move(post), "quoted_id")) &&
                mentions_hold(connection, mentions_sql, text.id, mentions);
    // Counted whatever `same` came out as.
    text.files = query_uint64(connection, files_sql, text.id);
    return text;
}

std::optional<posted_text> find_posted_text(sql_connection* connection, sql_name table, const sql_column_values& key,
                                            sql_column_values post, std::string_view mentions_sql,
                                            const std::vector<std::shared_ptr<mention_data>>& mentions,
                                            std::string_view files_sql)
{
    const auto row = sql_select_row_where_all(connection, table, "*", key);
    if (!row)
        return std::nullopt;
    return text_as_posted(connection, *row, std::move(post), mentions_sql, mentions, files_sql);
}

std::shared_ptr<sql_row> posted_attachment(sql_connection* connection, std::string_view sql, std::uint64_t text_id,
                                           std::uint64_t index)
{
    const auto statement = sql_prepare_statement(connection, sql);
    // The bind order is that of the placeholders: the text's id, then the place, which counts from
    // 0 because it serves as an offset.
    bind_values(statement.get(), text_id, index);
    statement->run();
    return sql_fetch_row(statement.get());
}

bool posted_attachment_holds(sql_connection* connection, std::string_view sql, std::uint64_t text_id,
                             std::uint64_t index, const sql_column_values& post)
{
    const auto row = posted_attachment(connection, sql, text_id, index);
    // A missing attachment answers false before the row is dereferenced.
    return row && row_holds(*row, post);
}

} // namespace tav
