// From a channel edit's mask to its UPDATE's assignments: `modified` first, then the masked
// columns in their fixed order, with the NULLs an empty text, a zero rank and a cleared
// image write.
#include "db/table/channel_table.h"
#include "message/channel/channel_edit_request.h"

#include <gtest/gtest.h>

#include <string>

namespace tav {
namespace {

// "column" for a bound value, "column=NULL" for a NULL written into the statement.
std::string render(const sql_column_values& columns)
{
    std::string text;
    for (const auto& column : columns) {
        if (!text.empty())
            text += ' ';
        text += std::string(column.column.view()) + (column.value.is_null() ? "=NULL" : "");
    }
    return text;
}

TEST(channel_edit_assignments, mask_to_columns)
{
    using request = channel_edit_request;
    const struct
    {
        const char* name;
        std::uint32_t mask;
        bool filled;
        std::string expected;
    } cases[] = {
        {"bits 3 to 6 select nothing", request::mask_image_hash | request::mask_image_width, true, "modified"},
        {"every field, filled", 0xfff, true,
         "modified category color description glyph image_hash image_height image_size image_width name rank secret"},
        {"every field, empty", 0xfff, false,
         "modified category=NULL color description=NULL glyph=NULL image_hash=NULL image_height=NULL image_size=NULL "
         "image_width=NULL name rank=NULL secret"},
        {"colour 0 is written", request::mask_color, false, "modified color"},
        {"name and secret", request::mask_name | request::mask_secret, false, "modified name secret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request edit;
        edit.mask = c.mask;
        edit.name = "kept";
        if (c.filled) {
            edit.category = "c";
            edit.description = "d";
            edit.glyph = "g";
            edit.image = "bytes";
            edit.image_hash = std::string(64, 'h');
            edit.rank = 2;
        }
        const auto columns = channel_edit_assignments(edit, 1234);
        EXPECT_EQ(render(columns), c.expected);
        ASSERT_FALSE(columns.empty());
        EXPECT_EQ(columns.front().value.get<std::uint64_t>(), 1234u);
    }

    // The secret column takes flag bit 1.
    for (const bool secret : {false, true}) {
        request edit;
        edit.mask = request::mask_secret;
        edit.set_flag(request::flag_secret, secret);
        const auto columns = channel_edit_assignments(edit, 1);
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_EQ(columns[1].value.get<bool>(), secret);
    }
}

} // namespace
} // namespace tav
