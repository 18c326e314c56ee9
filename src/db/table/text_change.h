// The edit of one text that the room and direct units share: what it sets besides
// `modified`, and the column assignments that write it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tav {

struct sql_column_value;

// `modified`; with `replace_text` also text and signature (both NULL for an empty text, an
// empty signature NULL, the text a blob when `blob`); with `set_urgent` also urgent.
struct text_change
{
    std::uint64_t modified = 0;
    bool replace_text = false;
    bool blob = false;
    bool set_urgent = false;
    bool urgent = false;
    std::string_view text{};
    std::string_view signature{};
};

std::vector<sql_column_value> text_change_assignments(const text_change& change);

} // namespace tav
