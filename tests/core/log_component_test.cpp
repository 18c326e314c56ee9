#include "core/bounded_lines.h"
#include "core/context_component.h"
#include "core/eventually.h"
#include "core/format_characters.h"
#include "core/global_entity.h"
#include "core/hidden_names.h"
#include "core/log.h"
#include "core/log_component.h"
#include "core/shared_entity.h"
#include "core/status_exception.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tav {
namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

class log_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::make_shared<shared_entity>();
        log = root->add<log_component>();
        log->set_folder(folder.path().string());
        global_entity = root;
    }
    void TearDown() override { global_entity.reset(); }

    test::temp_folder folder;
    std::shared_ptr<shared_entity> root;
    std::shared_ptr<log_component> log;
};

TEST_F(log_test, nothing_is_written_without_flags)
{
    log_message(log_level::error, "dropped");
    EXPECT_TRUE(boost::filesystem::is_empty(folder.path()));
}

TEST_F(log_test, each_level_lands_in_its_own_file)
{
    log->set_flag(log_flags::files);
    struct row { log_level level; const char* file; const char* name; };
    const row rows[] = {
        {log_level::none, "none.log", "none"},
        {log_level::reserved, "reserved.log", "reserved"},
        {log_level::debug, "debug.log", "debug"},
        {log_level::warning, "warning.log", "warning"},
        {log_level::error, "error.log", "error"},
        {log_level::audit, "audit.log", "audit"},
        {static_cast<log_level>(9), ".log", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        log_message(r.level, "a|b");
        std::string line = slurp(folder / r.file);
        std::regex format(std::string(R"(^\d+\|\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (AM|PM)\|)") + r.name + R"(\|a\|b\n$)");
        EXPECT_TRUE(std::regex_match(line, format)) << line;
    }
}

TEST_F(log_test, helpers_forward_exceptions_error_codes_and_status)
{
    log->set_flag(log_flags::files);
    log_exception(log_level::fatal, std::runtime_error("boom"));
    log_error_code(log_level::error, boost::system::error_code(ENOENT, boost::system::system_category()));
    log_status(status_exception("forged", 12));
    log_status(status_exception("old", 16));
    log_status(status_exception("odd", 17));
    log->debug("never written");

    EXPECT_NE(slurp(folder / "fatal.log").find("|fatal|boom\n"), std::string::npos);
    EXPECT_NE(slurp(folder / "error.log").find("No such file or directory"), std::string::npos);
    EXPECT_NE(slurp(folder / "audit.log").find("|forged\n"), std::string::npos);
    EXPECT_NE(slurp(folder / "warning.log").find("|old\n"), std::string::npos);
    EXPECT_NE(slurp(folder / "error.log").find("|odd\n"), std::string::npos);
    EXPECT_FALSE(boost::filesystem::exists(folder / "debug.log"));
}

TEST_F(log_test, screen_lines_carry_no_escapes_off_a_terminal)
{
    log->set_flag(log_flags::screen);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    log_message(log_level::warning, "careful");
    log_message(log_level::none, "plain");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "warning: careful\n");
    EXPECT_EQ(out, "plain\n");
}

// A burst past a kind's bound is told when its period ends, by the timer on the loop, with no
// further line of the kind and no stop; a stopped timer holds the loop no longer.
TEST_F(log_test, a_burst_is_told_when_its_period_ends)
{
    log->set_flag(log_flags::files);
    const auto context = root->add<context_component>();
    context->set_thread_count(1);
    context->start();
    const auto period = std::chrono::milliseconds(300);
    log->bounds().configure(log_bounds::level_lines_per_period, period);
    log->start_summaries(context->get_io_context());
    const std::size_t burst = log_bounds::lines_per_period;
    // A burst that a loaded machine stretched past its period, which starts at the first
    // line, was held back in no period: it is made again under a kind of its own.
    std::string kind;
    for (int attempt = 0; attempt < 20; ++attempt) {
        kind = "flood" + std::to_string(attempt);
        const auto began = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < burst + 4; ++i)
            if (log_admit(log_level::audit, kind))
                log_message(log_level::audit, "flooding");
        if (std::chrono::steady_clock::now() - began < period)
            break;
    }
    EXPECT_TRUE(test::eventually([&] {
        return slurp(folder / "audit.log").find("|" + kind + ": 4 more lines held back\n") != std::string::npos;
    })) << slurp(folder / "audit.log");

    // A count whose period is an hour away: the stopped timer leaves the loop free to end.
    log->bounds().configure(log_bounds::level_lines_per_period, std::chrono::hours(1));
    for (std::size_t i = 0; i < burst + 1; ++i)
        log_admit(log_level::error, "slow");
    log->stop_summaries();
    context->stop();
    auto joined = std::async(std::launch::async, [&] { context->join(); });
    EXPECT_EQ(joined.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    log->flush();
    EXPECT_NE(slurp(folder / "error.log").find("|slow: 1 more lines held back\n"), std::string::npos);
}

// A client cycling through refusals fills the error level's bound: each kind of an outage's
// lines (written in a bounded stretch, the database out of reach) still opens its period with
// its line, which says what broke; the rest of the period is held to the level's bound.
TEST_F(log_test, an_outage_opens_each_period_of_its_kinds_past_a_flood_of_refusals)
{
    log->set_flag(log_flags::files);
    log->bounds().configure(3, std::chrono::hours(1));
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_TRUE(log_admit(log_level::error, "Invalid Data in command_" + std::to_string(kind)));
    EXPECT_FALSE(log_admit(log_level::error, "Invalid Data in command_3")) << "the level's bound is full";
    for (const char* kind : {"Database failures in server_get_command", "User activity unwritten"}) {
        const bounded_lines outage(kind);
        log_message(log_level::error, std::string("no such table: user, in ") + kind);
        log_message(log_level::error, std::string("SQL: SELECT, in ") + kind);
    }
    const auto text = slurp(folder / "error.log");
    for (const std::string kind : {"Database failures in server_get_command", "User activity unwritten"}) {
        EXPECT_NE(text.find("|no such table: user, in " + kind + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("SQL: SELECT, in " + kind), std::string::npos) << text;
    }
}

// Whatever a client sets, escaped as a line or a screen shows it: one row per kind of byte.
TEST(log_escaped, controls_invalid_utf8_and_the_backslash)
{
    const struct
    {
        const char* name;
        std::string text;
        std::string shown;
    } rows[] = {
        {"plain", "Home 42", "Home 42"},
        {"ESC and BEL", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"line end", "a\nforged", "a\\x0aforged"},
        {"carriage return and tab", "a\rb\tc", "a\\x0db\\x09c"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"C1 CSI", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
        {"C1 first and last", "\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
        {"first after C1", "\xc2\xa0", "\xc2\xa0"},
        {"backslash", "a\\x0a", "a\\\\x0a"},
        {"two- to four-byte UTF-8", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"lone CSI byte", "\x9b" "2J", "\\x9b2J"},
        {"stray continuation", "a\x80", "a\\x80"},
        {"overlong", "\xc0\xaf", "\\xc0\\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"cut short", "a\xe2\x82", "a\\xe2\\x82"},
        {"lead without its tail", "\xe2" "ab", "\\xe2" "ab"},
        // What a viewer that lays out bidirectional text acts on: the rest of the line would be
        // reordered ("txt.exe" shown as "exe.txt"), or hidden, or broken in two.
        {"right-to-left override", "a\u202etxt.exe", "a\\xe2\\x80\\xaetxt.exe"},
        {"embeddings, overrides and their end", "\u202a\u202b\u202c\u202d",
         "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"},
        {"isolates", "\u2066\u2067\u2068\u2069",
         "\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9"},
        {"zero-width space, joiners and marks", "a\u200bb\u200cc\u200dd\u200ee\u200f",
         "a\\xe2\\x80\\x8bb\\xe2\\x80\\x8cc\\xe2\\x80\\x8dd\\xe2\\x80\\x8ee\\xe2\\x80\\x8f"},
        {"Arabic letter mark", "a\u061cb", "a\\xd8\\x9cb"},
        {"line and paragraph separators", "a\u2028forged\u2029", "a\\xe2\\x80\\xa8forged\\xe2\\x80\\xa9"},
        // Their neighbours are shown as they are: the hair space and the hyphen around the
        // zero-width ones, the hyphenation point and the narrow no-break space around the
        // separators and overrides, the Arabic signs around the letter mark.
        {"neighbours of the controls", "\u200a\u2010\u2027\u202f\u061b\u061d",
         "\u200a\u2010\u2027\u202f\u061b\u061d"},
        // And those of the characters that show as nothing: the combining marks around the
        // grapheme joiner, the Hangul letters around the fillers, the Khmer signs around the
        // inherent vowels, the Mongolian signs around the variation selectors, the vertical
        // comma after the variation selectors, the object replacement character after the
        // annotation marks, the first code point past the ignorable ones of plane 14.
        {"neighbours of the hidden ones",
         "\u034e\u0350\u115e\u1161\u3163\u3165\uff9f\uffa1\u17b3\u17b6\u180a\u1810\ufe10\ufffc\U000e1000",
         "\u034e\u0350\u115e\u1161\u3163\u3165\uff9f\uffa1\u17b3\u17b6\u180a\u1810\ufe10\ufffc\U000e1000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(log_escaped(row.text), row.shown);
    }
    // What shows as nothing though no format character: "ad" and "min" around it read as "admin".
    for (const auto& row : test::hidden_names()) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(log_escaped(row.chosen), row.shown);
    }
}

// Appends the UTF-8 of a code point that is no surrogate.
void append_utf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xc0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3f));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xe0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (point & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (point & 0x3f));
    }
}

// Every format character, default-ignorable code point and separator the table holds is
// escaped byte by byte, as the bidirectional controls are ("ad\u2060min" would read as
// "admin"), and every other code point but the controls and the backslash is shown as it is:
// the table alone decides.
TEST(log_escaped, every_format_character_and_separator_and_nothing_else)
{
    // The table as Unicode 15.0 to 17.0 have the categories and the property: ascending, apart,
    // 170 format characters with the line and the paragraph separator and 4174 ignorable code
    // points, 138 of them both, from the soft hyphen to the end of plane 14's ignorable ones.
    std::size_t points = 0;
    for (std::size_t i = 0; i < format_characters.size(); ++i) {
        const auto [first, last] = format_characters[i];
        EXPECT_LE(first, last) << i;
        if (i > 0)
            EXPECT_GT(first, format_characters[i - 1].last + 1) << i;
        points += last - first + 1;
    }
    EXPECT_EQ(points, 4208u);
    EXPECT_EQ(format_characters.front().first, 0xadu);
    EXPECT_EQ(format_characters.back().last, 0xe0fffu);

    std::vector<bool> listed(0x110000);
    for (const auto [first, last] : format_characters) {
        std::string text = "a";
        std::string shown = "a";
        for (char32_t point = first; point <= last; ++point) {
            listed[point] = true;
            const std::size_t from = text.size();
            append_utf8(text, point);
            for (std::size_t i = from; i < text.size(); ++i) {
                char code[5];
                std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(text[i]));
                shown += code;
            }
        }
        EXPECT_EQ(log_escaped(text + "z"), shown + "z") << std::hex << static_cast<std::uint32_t>(first);
    }

    // Every other code point, in one text; a fault names the first one shown otherwise.
    std::string text;
    for (char32_t point = 0; point <= 0x10ffff; ++point) {
        const bool control = point < 0x20 || (point >= 0x7f && point <= 0x9f);
        const bool surrogate = point >= 0xd800 && point <= 0xdfff;
        if (!listed[point] && !control && !surrogate && point != '\\')
            append_utf8(text, point);
    }
    const std::string shown = log_escaped(text);
    EXPECT_EQ(shown.size(), text.size());
    auto differs = std::mismatch(text.begin(), text.end(), shown.begin(), shown.end()).first;
    if (differs != text.end()) {
        while ((static_cast<unsigned char>(*differs) & 0xc0) == 0x80)
            --differs;
        ADD_FAILURE() << "shown otherwise: " << shown.substr(static_cast<std::size_t>(differs - text.begin()), 16);
    }
}

TEST(log_component_paths, folder_separator_is_not_doubled)
{
    auto root = std::make_shared<shared_entity>();
    auto log = root->add<log_component>();
    log->set_folder("/var/log/tav/");
    EXPECT_EQ(log->file_path(log_level::info), "/var/log/tav/info.log");
    log->set_folder("/var/log/tav");
    EXPECT_EQ(log->file_path(log_level::info), "/var/log/tav/info.log");
}

} // namespace
} // namespace tav
