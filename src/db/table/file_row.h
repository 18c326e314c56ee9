// One reader for every statement that selects stored files (room files, note files and the
// attachments of room, direct, quantum and server texts): a file_columns value maps where
// each field stands in the statement's SELECT list, and the reader fills a new file_data
// from the current row. Column indexes change with the statement's text. Nothing here
// throws; a NULL column reads as 0, false or empty.
#pragma once

#include "db/table/column_map.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class file_data;
class sql_query;
class sql_row;

struct file_columns
{
    int id = no_column;
    int folder_id = no_column;
    int owner_id = no_column;
    int social_id = no_column;
    // The text a text's attachment belongs to; no_column means the row's own text.
    int text_id = no_column;
    int animation = no_column;
    int cipher_key = no_column;
    int cipher_text = no_column;
    int created = no_column;
    int hash = no_column;
    int height = no_column;
    int image_hash = no_column;
    int image_height = no_column;
    int image_size = no_column;
    int image_width = no_column;
    int modified = no_column;
    int name = no_column;
    int size = no_column;
    int width = no_column;
};

struct file_row_context
{
    // compare_user, always or never.
    owner_rule owner = owner_rule::compare_user;
    // The reading user, for compare_user.
    std::uint64_t user_id = 0;
    // owner_id where the statement has no owner column.
    std::uint64_t owner_id = 0;
    // social_id where the statement has no social column.
    std::uint64_t social_id = 0;
};

std::shared_ptr<file_data> file_from_row(sql_query* query, const file_columns& columns,
                                         const file_row_context& context);

// The stored digests rows of a file table name, in row order: each non-empty `hash`, then
// `image_hash` (the preview).
std::vector<std::string> file_digests(const std::vector<std::shared_ptr<sql_row>>& rows);

} // namespace tav
