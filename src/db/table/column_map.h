// Shared words of the readers that map a statement's columns by index (file_row.h,
// text_fold.h): the mark of a column the statement lacks and the rules for owner flags.
#pragma once

#include <cstdint>

namespace tav {

// Marks a column that a statement does not have; it reads as 0, false or empty.
inline constexpr int no_column = -1;

// Where a record's owner flag comes from.
enum class owner_rule : std::uint8_t {
    compare_user, // set when the row's owner id equals the reading user's id
    sent_column,  // texts only: the `sent` column, the reader's own copy of a text it wrote
    always,       // the rows are the reader's own
    never,
    single_read, // texts' files only: set when one text is read, clear in pages
};

} // namespace tav
