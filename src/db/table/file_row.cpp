/*
 * Turns database rows that describe files into what the program works with. One function builds a
 * file_data from a query's row, guided by the caller's column map and context; the other gathers
 * the content and image digests that a list of rows names.
 */
#include "db/table/file_row.h"

#include "db/sql_row.h"
#include "db/table/table_statement.h"
#include "message/atomic_bits.h"
#include "message/file_data.h"

namespace tav {

std::shared_ptr<file_data> file_from_row(sql_query* query, const file_columns& c, const file_row_context& context)
{
    auto file = std::make_shared<file_data>();
    file->id = column_uint64(query, c.id);
    file->folder_id = column_uint64(query, c.folder_id);
    // A query that does not select the owner marks the column no_column, and the caller's context
    // supplies the id instead; the same goes for social_id.
    file->owner_id = c.owner_id == no_column ? context.owner_id : column_uint64(query, c.owner_id);
    file->social_id = c.social_id == no_column ? context.social_id : column_uint64(query, c.social_id);
    set_bits(file->bits, file_data::bit_animation, column_bool(query, c.animation));
    file->set_cipher_key(column_bytes(query, c.cipher_key));
    file->set_cipher_text(column_bytes(query, c.cipher_text));
    file->created = column_uint64(query, c.created);
    file->set_hash(column_bytes(query, c.hash));
    file->height = column_uint32(query, c.height);
    file->set_image_hash(column_bytes(query, c.image_hash));
    file->image_height = column_uint32(query, c.image_height);
    file->image_size = column_uint32(query, c.image_size);
    file->image_width = column_uint32(query, c.image_width);
    file->modified = column_uint64(query, c.modified);
    file->set_name(column_bytes(query, c.name));
    // Reads file->owner_id, so it must stay after that assignment. Under compare_user, owner 7
    // read for user 7 gives true, for user 9 false; a rule other than these two gives false.
    const bool owner = context.owner == owner_rule::always ||
                       (context.owner == owner_rule::compare_user && file->owner_id == context.user_id);
    set_bits(file->bits, file_data::bit_owner, owner);
    file->size = column_uint64(query, c.size);
    file->width = column_uint32(query, c.width);
    return file;
}

// Duplicates stay: two rows naming one digest give two entries. Null rows are skipped.
std::vector<std::string> file_digests(const std::vector<std::shared_ptr<sql_row>>& rows)
{
    std::vector<std::string> digests;
    for (const auto& row : rows) {
        if (!row)
            continue;
        for (const char* column : {"hash", "image_hash"}) {
            // Each column is tested by itself, so a row adds none, one or two digests, the
            // content's before the image's.
            if (row->get_bool(column))
                digests.emplace_back(row->get_string_view(column));
        }
    }
    return digests;
}

} // namespace tav
