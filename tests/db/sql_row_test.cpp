/*
 * Checks the row container on its own, with columns inserted by hand instead of read from a
 * database. Columns are stored under a 64-bit hash of their name, and the getters convert the
 * stored variant to the requested type. Null and absent columns give empty answers through the
 * typed getters, so has() is what tells the two apart.
 */
#include "db/sql_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace tav {
namespace {

TEST(sql_row_test, column_keys_are_fnv1a_of_the_name)
{
    // Evaluated at compile time, so a change to the hash stops the build here. Callers may hold
    // such keys as constants.
    static_assert(sql_column_key("hash") == 0x2e3d9ecc741a7811ull);
    static_assert(sql_column_key("image_hash") == 0x6d5243fe45205d8full);
    sql_row row;
    row.insert("hash", sql_variant(std::string("h"), true));
    EXPECT_TRUE(row.has(0x2e3d9ecc741a7811ull));
    EXPECT_EQ(row.get_string_view(sql_column_key("hash")), "h");
}

TEST(sql_row_test, getters_convert_by_tag_and_answer_empty_for_null_or_absent)
{
    sql_row row;
    row.insert("big", sql_variant(std::int64_t(4294967297)));
    row.insert("minus", sql_variant(-1.5));
    row.insert("neg", sql_variant(std::int16_t(-2)));
    row.insert("two", sql_variant(std::int64_t(2)));
    row.insert("blob", sql_variant(std::string("\x01\x02", 2), true));
    row.insert("empty", sql_variant(std::string()));
    row.insert("digits", sql_variant(std::string("42")));
    row.insert("null", sql_variant(nullptr));
    row.insert("byte", sql_variant(std::int64_t(0x1ff)));
    // Converting NaN or 1e300 to an integer with a plain cast is undefined in C++; these two
    // columns pin the answers 0 and the largest value of the type.
    row.insert("nan", sql_variant(std::nan("")));
    row.insert("huge", sql_variant(1e300));

    struct row_case { const char* column; bool b; std::uint8_t u8; std::uint32_t u32; std::uint64_t u64; };
    // Integers keep their low bits: 4294967297 is 2^32 + 1, so its 8-bit and 32-bit answers are 1.
    // Negative ones wrap, -2 giving 0xfe and 2^64 - 2, while -1.5 is first cut to -1. Text answers
    // 0 as a number even when it holds digits, yet is true if not empty.
    const row_case cases[] = {
        {"big", true, 1, 1, 4294967297ull},
        {"minus", true, 0xff, 4294967295u, 18446744073709551615ull},
        {"neg", true, 0xfe, 4294967294u, 18446744073709551614ull},
        {"two", true, 2, 2, 2},
        {"blob", true, 0, 0, 0},
        {"empty", false, 0, 0, 0},
        {"digits", true, 0, 0, 0},
        {"null", false, 0, 0, 0},
        {"absent", false, 0, 0, 0},
        {"byte", true, 0xff, 0x1ff, 0x1ff},
        {"nan", true, 0, 0, 0},
        {"huge", true, 0xff, 0xffffffffu, 18446744073709551615ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(row.get_bool(c.column), c.b);
        EXPECT_EQ(row.is_empty(c.column), !c.b);
        EXPECT_EQ(row.get_uint8(c.column), c.u8);
        EXPECT_EQ(row.get_uint32(c.column), c.u32);
        EXPECT_EQ(row.get_uint64(c.column), c.u64);
    }

    EXPECT_TRUE(row.has("null"));
    EXPECT_FALSE(row.has("absent"));
    EXPECT_EQ(row.get_string("null"), "");
    EXPECT_EQ(row.get_string("absent"), "");
    EXPECT_EQ(row.get_string_view("null"), "");
    EXPECT_EQ(row.get_string("digits"), "42");
    // The two text getters differ on a number: this one throws, the view form answers empty text.
    EXPECT_THROW(row.get_string("two"), std::bad_variant_access);
    EXPECT_EQ(row.get_string_view("two"), "");
    // An absent column reads as a default variant, whose tag is boolean and not null.
    EXPECT_EQ(row.get("absent").tag(), sql_tag::boolean);
}

TEST(sql_row_test, the_first_of_two_columns_with_one_name_wins)
{
    sql_row row;
    EXPECT_TRUE(row.insert("id", sql_variant(std::int64_t(1))));
    // The second insert is refused, not merged, and reports it by returning false.
    EXPECT_FALSE(row.insert("id", sql_variant(std::int64_t(2))));
    EXPECT_EQ(row.get_uint64("id"), 1u);
    EXPECT_EQ(row.size(), 1u);
    EXPECT_EQ(row.erase("id"), 1u);
    EXPECT_EQ(row.erase("id"), 0u);
}

TEST(sql_row_test, writing_through_an_absent_column_changes_no_later_answer)
{
    sql_row row;
    // get() returns a writable reference even when there is no such column. The write must land
    // outside the row and must not show up in the next lookup of a missing name.
    row.get("absent") = std::int64_t(5);
    EXPECT_EQ(row.get("absent").tag(), sql_tag::boolean);
    EXPECT_FALSE(row.has("absent"));
}

TEST(sql_row_test, printing_skips_null_and_writes_keys_in_memory_order)
{
    auto row = std::make_shared<sql_row>();
    row->insert("hash", sql_variant(std::string("ab"), true));
    row->insert("image_hash", sql_variant(nullptr));
    std::ostringstream out;
    out << std::vector<std::shared_ptr<sql_row>>{row, nullptr};
    // The key 0x2e3d9ecc741a7811 is printed byte by byte from its lowest address, so it starts
    // with 11 78 on a little-endian machine. The 1 in brackets is the blob flag. The null pointer
    // in the list is accepted.
    EXPECT_EQ(out.str(), "11781a74cc9e3d2e: ab (1)\n\n\n");
}

} // namespace
} // namespace tav
