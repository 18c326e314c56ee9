// What a record weighs in an answer, as the weight tables count it: its packed bound with its
// texts empty, then each text's bytes. The lists of texts are the one definition that the
// schema's weight triggers and the weights reckoned before a row is written both follow.
// Stateless; nothing here throws but weight_total and allocation.
#pragma once

#include "db/sql_column_value.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class data_object;

// The columns whose bytes a weighed record's texts take (a NULL takes none): a channel's or a
// room's in the channel tree, a note's and a note file's in the notes overview.
inline constexpr std::string_view channel_tree_text_columns[] = {"category", "description", "glyph", "image_hash",
                                                                 "name"};
inline constexpr std::string_view note_text_columns[] = {"category",  "cipher_text", "description", "glyph",
                                                         "image_hash", "name",       "signature",   "text"};
inline constexpr std::string_view note_file_text_columns[] = {"cipher_text", "hash", "image_hash", "name"};

// A record's packed bound with every text and list empty, each text's and list's header
// counted at its widest (5 bytes, 1 counted in the empty bound): what the record weighs
// besides its texts' bytes.
std::uint64_t record_bytes_without_texts(const data_object& empty, std::uint64_t texts_and_lists);

// SQL for the bytes those columns of the row named by `row` ("new.", "old.", an alias with its
// dot) take. Counted as bytes of a blob, which every SQLite version can do (a text's bytes in
// the database's UTF-8, a number's of its text), so that the triggers that use it run in any
// tool that opens the file.
std::string text_bytes_sql(std::string_view row, std::span<const std::string_view> columns);

// The bytes the same columns take among the values a write is about to store: what the
// triggers will count for the row. A column not among the values, or NULL, takes none.
std::uint64_t text_bytes(const std::vector<sql_column_value>& values, std::span<const std::string_view> columns);

// A running total as its table holds it. The triggers never take one below 0, so a negative
// total is a drift of the table (a write the triggers could not follow): thrown
// (tav::exception naming the table), so that the fault shows and the change it would weigh is
// refused, instead of reading as a wrapped weight. The next start counts it again.
std::uint64_t weight_total(std::int64_t total, std::string_view table);

} // namespace tav
