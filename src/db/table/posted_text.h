// A post is found again by its table's key: its author's nonce (the timestamp of the request
// that posted it), its author and, where the key holds it, its place. Sent once more (its
// answer lost), it is the same post only when the row holds every value its write would store:
// so the table units build a post's columns once, for the insert and for this comparison, with
// NULL standing for a column the insert leaves out. A text is compared with its mentions too,
// its attachments counted, and each attachment compared with the row its header would write.
// Each takes the caller's leased connection; a database failure throws sql_exception.
#pragma once

#include "db/sql_column_value.h"
#include "db/sql_name.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tav {

class mention_data;
class sql_connection;
class sql_row;

using sql_column_values = std::vector<sql_column_value>;

// The row under the key: its id, and whether it holds what this post would store.
struct posted_row
{
    std::uint64_t id = 0;
    bool same = false;
};

// A text under the key.
struct posted_text
{
    std::uint64_t id = 0;
    // 0 for none, and for a quote removed since: compared apart (see same_text_post).
    std::uint64_t quoted_id = 0;
    // The text it quoted was removed since: it quoted one, whose id is gone.
    bool quote_removed = false;
    // Its attachment rows.
    std::uint64_t files = 0;
    // Every other column holds what this post would store, and its mentions are this post's.
    bool same = false;
};

// A post's column: its value, or NULL where the insert leaves the column out.
inline sql_variant value_if(bool present, sql_variant value)
{
    return present ? std::move(value) : sql_variant(nullptr);
}

// The post's columns but that one (a link written after the row, or a column compared apart).
sql_column_values without_column(sql_column_values post, std::string_view column);
// The insert's columns: `created`, then each column of the post that is not NULL.
sql_column_values written_columns(std::uint64_t created, const sql_column_values& post);
// Whether the row holds each value of the post: numbers as numbers, texts and bytes byte for
// byte (case counted, whatever the column's collation), NULL only as NULL. The row's other
// columns are not looked at.
bool row_holds(const sql_row& row, const sql_column_values& post);
// The row under the key, compared with the post; empty for none.
std::optional<posted_row> find_posted_row(sql_connection* connection, sql_name table, const sql_column_values& key,
                                          const sql_column_values& post);
// A text's row compared with the post, `quoted_id` read apart; its mentions read with
// `mentions_sql` (user_id and position of the text's mentions in the order written, bound
// with its id) and compared with `mentions` (null entries are never written); its
// attachments counted with `files_sql` (bound with its id).
posted_text text_as_posted(sql_connection* connection, const sql_row& row, sql_column_values post,
                           std::string_view mentions_sql, const std::vector<std::shared_ptr<mention_data>>& mentions,
                           std::string_view files_sql);
// The text under the key, as text_as_posted tells it; empty for none.
std::optional<posted_text> find_posted_text(sql_connection* connection, sql_name table, const sql_column_values& key,
                                            sql_column_values post, std::string_view mentions_sql,
                                            const std::vector<std::shared_ptr<mention_data>>& mentions,
                                            std::string_view files_sql);
// The text's attachment at that place in the order written, read with `sql` (the text's
// attachment rows by id, bound with the text's id and the place as an offset); null for none.
std::shared_ptr<sql_row> posted_attachment(sql_connection* connection, std::string_view sql, std::uint64_t text_id,
                                           std::uint64_t index);
// Whether that attachment is there and holds the post's columns.
bool posted_attachment_holds(sql_connection* connection, std::string_view sql, std::uint64_t text_id,
                             std::uint64_t index, const sql_column_values& post);

} // namespace tav
