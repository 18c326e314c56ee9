// The running totals that the schema's triggers keep beside the channel tree and the notes,
// and the same counted afresh from the rows: a test compares the two after the rows changed.
// The count is written here on its own, with octet_length (the server's own SQLite has it),
// so that it checks the triggers' way of counting bytes as well as their arithmetic.
#pragma once

#include <initializer_list>
#include <string>

namespace tav::test {

inline std::string counted_bytes(const std::string& row, std::initializer_list<const char*> columns)
{
    std::string sum = "(0";
    for (const auto* column : columns)
        sum += " + IFNULL(octet_length(" + row + column + "), 0)";
    return sum + ")";
}

inline std::string counted_tree_bytes(const std::string& row)
{
    return counted_bytes(row, {"category", "description", "glyph", "image_hash", "name"});
}

// Rows (channel, channels, channel bytes, rooms, room bytes), channel 0 for the whole tree; a
// channel with id 0 (only an outside write makes one) is counted there alone.
inline const std::string tree_kept_sql = "SELECT channel_id, channels, channel_bytes, rooms, room_bytes FROM "
                                         "channel_tree_weight ORDER BY channel_id";
inline const std::string tree_counted_sql =
    "SELECT 0, (SELECT COUNT(*) FROM channel), (SELECT IFNULL(SUM(" + counted_tree_bytes("") +
    "), 0) FROM channel), (SELECT COUNT(*) FROM room), (SELECT IFNULL(SUM(" + counted_tree_bytes("") +
    "), 0) FROM room) UNION ALL SELECT c.id, 1, " + counted_tree_bytes("c.") +
    ", (SELECT COUNT(*) FROM room AS r WHERE r.channel_id = c.id), (SELECT IFNULL(SUM(" + counted_tree_bytes("r.") +
    "), 0) FROM room AS r WHERE r.channel_id = c.id) FROM channel AS c WHERE c.id <> 0 ORDER BY 1";

// Rows (owner, notes, note bytes, files, file bytes) of every owner with anything; notes and
// files whose owner is not an integer (only an outside write makes one) are in none.
inline const std::string notes_kept_sql = "SELECT owner_id, notes, note_bytes, files, file_bytes FROM note_weight "
                                          "WHERE notes + note_bytes + files + file_bytes <> 0 ORDER BY owner_id";
inline const std::string notes_counted_sql =
    "SELECT owner_id, SUM(n), SUM(nb), SUM(f), SUM(fb) FROM (SELECT owner_id, 1 AS n, " +
    counted_bytes("", {"category", "cipher_text", "description", "glyph", "image_hash", "name", "signature", "text"}) +
    " AS nb, 0 AS f, 0 AS fb FROM note WHERE typeof(owner_id) = 'integer' UNION ALL SELECT owner_id, 0, 0, 1, " +
    counted_bytes("", {"cipher_text", "hash", "image_hash", "name"}) +
    " FROM note_file WHERE typeof(owner_id) = 'integer') GROUP BY owner_id ORDER BY 1";

} // namespace tav::test
