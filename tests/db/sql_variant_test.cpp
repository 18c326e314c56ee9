/*
 * Checks the value type that carries parameters and results: a tagged union of numbers, text and
 * null with a separate blob flag. The tests follow a value through construction, printing,
 * assignment, copy and move. Reading is strict, so the requested type must be the stored one;
 * conversions are left to the row getters.
 */
#include "db/sql_variant.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tav {
namespace {

std::string print(const sql_variant& v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

TEST(sql_variant_test, each_constructor_makes_its_tag_and_prints_its_value)
{
    // The view in the table borrows this string, so it has to outlive the rows.
    std::string text = "ab";
    struct row { const char* name; sql_variant value; sql_tag tag; std::string printed; };
    // The 8-bit integers print as characters, 65 as A, because streams treat those types as char.
    // Text is followed by its blob flag in brackets. A C string is held as a view, so it is not
    // copied and must stay alive as long as the variant.
    const row rows[] = {
        {"default", sql_variant(), sql_tag::boolean, "0"},
        {"bool", sql_variant(true), sql_tag::boolean, "1"},
        {"int8", sql_variant(std::int8_t(65)), sql_tag::int8, "A"},
        {"int16", sql_variant(std::int16_t(-5)), sql_tag::int16, "-5"},
        {"int32", sql_variant(std::int32_t(-7)), sql_tag::int32, "-7"},
        {"int64", sql_variant(std::int64_t(-9)), sql_tag::int64, "-9"},
        {"uint8", sql_variant(std::uint8_t(65)), sql_tag::uint8, "A"},
        {"uint16", sql_variant(std::uint16_t(65535)), sql_tag::uint16, "65535"},
        {"uint32", sql_variant(std::uint32_t(4294967295u)), sql_tag::uint32, "4294967295"},
        {"uint64", sql_variant(std::uint64_t(18446744073709551615ull)), sql_tag::uint64, "18446744073709551615"},
        {"float", sql_variant(1.5f), sql_tag::float32, "1.5"},
        {"double", sql_variant(2.25), sql_tag::float64, "2.25"},
        {"string", sql_variant(text), sql_tag::string, "ab (0)"},
        {"blob string", sql_variant(std::string("ab"), true), sql_tag::string, "ab (1)"},
        {"view", sql_variant(std::string_view(text)), sql_tag::string_view, "ab (0)"},
        {"c string", sql_variant("ab", true), sql_tag::string_view, "ab (1)"},
        {"null", sql_variant(nullptr), sql_tag::null, "nullptr"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.value.tag(), r.tag);
        EXPECT_EQ(print(r.value), r.printed);
    }
    // A default variant is false, not SQL NULL; null has to be asked for with nullptr.
    EXPECT_FALSE(sql_variant().is_null());
    EXPECT_FALSE(sql_variant().get<bool>());
}

TEST(sql_variant_test, views_borrow_and_strings_own)
{
    std::string text = "abc";
    // The braces matter: with parentheses around text this line would declare a function.
    sql_variant view(std::string_view{text});
    sql_variant owned(text);
    // Changes the buffer in place, so the view sees the new letter while the owned copy does not.
    text[0] = 'x';
    EXPECT_EQ(view.get<std::string_view>(), "xbc");
    EXPECT_EQ(owned.get<std::string>(), "abc");
}

TEST(sql_variant_test, assignment_keeps_the_blob_flag_and_copies_carry_it)
{
    sql_variant v(std::string("bytes"), true);
    // Assignment replaces value and tag but not the flag. A variant reused for something else
    // stays marked as a blob, here even while it holds a number.
    v = std::uint64_t(7);
    EXPECT_EQ(v.tag(), sql_tag::uint64);
    EXPECT_TRUE(v.blob());
    sql_variant copy = v;
    EXPECT_TRUE(copy.blob());
    EXPECT_EQ(copy.get<std::uint64_t>(), 7u);

    v = std::string("again");
    EXPECT_EQ(v.tag(), sql_tag::string);
    EXPECT_TRUE(v.blob());
    v = nullptr;
    EXPECT_TRUE(v.is_null());
}

TEST(sql_variant_test, moving_text_leaves_the_source_empty_text)
{
    sql_variant source(std::string(64, 'x'));
    sql_variant target(std::move(source));
    // A moved-from variant keeps its string tag, so reading it as text still works.
    EXPECT_EQ(source.tag(), sql_tag::string);
    EXPECT_TRUE(source.get<std::string>().empty());
    EXPECT_EQ(target.get<std::string>().size(), 64u);
}

TEST(sql_variant_test, reading_another_alternative_throws)
{
    sql_variant v(std::int64_t(1));
    EXPECT_THROW(v.get<std::string>(), std::bad_variant_access);
    // Even a different signedness is refused, although 1 would fit both types.
    EXPECT_THROW(v.get<std::uint64_t>(), std::bad_variant_access);
}

} // namespace
} // namespace tav
