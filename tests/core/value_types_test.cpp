/*
 * Checks small value types by their results: exception text, hex and colour conversion, version
 * packing, elapsed-time text and permission bits. Times are moved into the past by subtracting
 * nanoseconds from a current stamp, so no case has to wait. One test runs a second thread against
 * a time_component, to see that a reading taken during a clear stays short.
 */
#include "core/color.h"
#include "core/exception.h"
#include "core/handshake_exception.h"
#include "core/hex.h"
#include "core/permissions.h"
#include "core/status_exception.h"
#include "core/time_component.h"
#include "core/timer.h"
#include "core/version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <thread>

namespace tav {
namespace {

constexpr std::int64_t minute_ns = 60'000'000'000;
constexpr std::int64_t second_ns = 1'000'000'000;

TEST(exception, message_is_owned_and_changeable)
{
    exception empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(static_cast<bool>(empty));
    EXPECT_STREQ(empty.what(), "");

    exception e("abc");
    std::ostringstream out;
    out << e;
    EXPECT_EQ(out.str(), "abc\n");
    e.set("new");
    EXPECT_STREQ(e.what(), "new");
    e.clear();
    EXPECT_TRUE(e.empty());
    // A null view that claims one character has to throw instead of being read.
    EXPECT_THROW(exception(std::string_view(nullptr, 1)), std::logic_error);

    try {
        throw handshake_exception("bad handshake");
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "bad handshake");
    }
}

TEST(hex_and_color, round_trips)
{
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(to_hex(bytes, 4), "000fa0ff");
    EXPECT_EQ(to_hex(bytes, 0), "");

    EXPECT_EQ(parse_color(""), 0u);
    // Three digits are read as the plain number 0xfff, not widened to ffffff as in CSS. Alpha 0xff
    // is filled in unless eight digits bring their own.
    EXPECT_EQ(parse_color("#fff"), 0xff000fffu);
    EXPECT_EQ(parse_color("#A1B2C3"), 0xffa1b2c3u);
    EXPECT_EQ(parse_color("a1b2c3"), 0xffa1b2c3u);
    EXPECT_EQ(parse_color("#80a1b2c3"), 0x80a1b2c3u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse_color("#"), 0u);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(format_color(parse_color("#A1B2C3")), "#a1b2c3");
    // The text leaves alpha out, so colours that differ only in the top byte format alike.
    EXPECT_EQ(format_color(0x00a1b2c3), format_color(0xffa1b2c3));

    std::ostringstream plain;
    EXPECT_EQ(get_standard_stream(plain), nullptr);
    EXPECT_FALSE(is_colorized(plain));
    // The flag sits in the stream's own iword slot, so colour can be turned on even for a stream
    // that is not a standard one.
    plain.iword(colorize_index) = 1;
    EXPECT_TRUE(is_colorized(plain));
}

TEST(version, packing_and_text)
{
    struct row { version v; const char* text; std::uint32_t packed; };
    // Major, minor and patch sit in the top three bytes, and a zero patch is left out of the text.
    // Minor 256 reaches into the major byte: 0x02000000 and 0x01000000 give 0x03000000, shown as
    // 3.0.
    const row rows[] = {
        {version(1, 2, 0), "1.2", 0x01020000},
        {version(1, 2, 1), "1.2.1", 0x01020100},
        {version(1, 2, 3, "beta"), "1.2.3 (beta)", 0x01020300},
        {version(0, 0, 0), "0.0", 0},
        {version(2, 256, 0), "3.0", 0x03000000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(r.v.to_string(), r.text);
        EXPECT_EQ(r.v.get(), r.packed);
    }
    EXPECT_TRUE(version(0, 0, 0).empty());
    // The label takes no part in equality.
    EXPECT_EQ(version(1, 2, 0, "a"), version(1, 2, 0, "b"));
    EXPECT_EQ(program_version.to_string(), "1.2");
}

TEST(timer_and_time_component, minutes_and_seconds_of_the_hour)
{
    timer idle;
    EXPECT_EQ(idle.elapsed(), 0);
    EXPECT_EQ(idle.to_string(), "00:00");

    struct row { std::int64_t ago; const char* text; };
    const row rows[] = {
        {59 * minute_ns + 59 * second_ns, "59:59"},
        {61 * minute_ns, "01:00"},
        {61 * minute_ns + 5 * second_ns, "01:05"},
        {59 * second_ns, "00:59"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        timer t;
        t.start();
        // Moving the start back makes that much time seem to have passed. Whole hours drop out of
        // the text: 61 minutes and 5 seconds show as 01:05.
        t = timer(t.get() - r.ago);
        EXPECT_EQ(t.to_string(), r.text);
        time_component stamp;
        stamp.set(t.get());
        EXPECT_EQ(stamp.to_string(), r.text);
    }

    time_component stamp;
    EXPECT_FALSE(stamp.valid());
    EXPECT_EQ(stamp.elapsed_seconds(), 0);
    // An unset stamp has the longer text, which tells it apart from one just set, shown as 00:00.
    EXPECT_EQ(stamp.to_string(), "00:00:00");
    stamp.update();
    EXPECT_TRUE(stamp.valid());
    EXPECT_EQ(stamp.to_string(), "00:00");
    stamp.set(stamp.get() - 2 * minute_ns);
    EXPECT_EQ(stamp.elapsed_minutes(), 2);
    stamp.clear();
    EXPECT_EQ(stamp.to_string(), "00:00:00");
}

TEST(time_component, a_concurrent_clear_never_yields_the_time_since_the_epoch)
{
    // Another thread stamps and clears while this one reads: each reading is 0 (unset) or a
    // short time since a stamp, never the whole time since the epoch.
    time_component stamp;
    // The writer keeps restoring this one early time, so a set stamp is never older than the test
    // itself.
    const std::int64_t start = stamp.touch();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done.load(std::memory_order_relaxed)) {
            stamp.set(start);
            stamp.clear();
        }
    });
    // Results are gathered and judged after the join, so a fault gives one failure and not one per
    // pass.
    std::int64_t longest = 0;
    bool texts_short = true;
    for (int i = 0; i < 100'000; ++i) {
        longest = std::max(longest, stamp.elapsed_nanoseconds());
        const std::string text = stamp.to_string();
        // rfind at position 0 is a prefix test; it accepts 00:00 to 00:09, the first ten seconds
        // after the stamp.
        texts_short = texts_short && (text == "00:00:00" || text.rfind("00:0", 0) == 0);
    }
    done = true;
    writer.join();
    EXPECT_LT(longest, minute_ns);
    EXPECT_TRUE(texts_short);
}

TEST(permissions, atomic_set_operations)
{
    EXPECT_TRUE(permissions().has(0));
    EXPECT_TRUE(permissions(0x7ffff).has(permissions::room_voice));

    permissions p(0x1);
    // insert returns just the bits that were new: 0x5 into 0x1 gives 0x4, and a repeat gives 0.
    EXPECT_EQ(p.insert(0x5), 0x4u);
    EXPECT_EQ(p.get(), 0x5u);
    EXPECT_EQ(p.insert(0x5), 0u);

    permissions q(0x7);
    // Unlike insert, erase returns the whole set from before, 0x7, and not the bits it removed.
    EXPECT_EQ(q.erase(0x6), 0x7u);
    EXPECT_EQ(q.get(), 0x1u);

    // 524287 is 0x7ffff, the low 19 bits, so note_and_server_text must need a bit above them.
    permissions admin(524287);
    EXPECT_EQ(admin.count(), 19);
    EXPECT_EQ(permissions(483359).count(), 10);
    EXPECT_FALSE(admin.has(permissions::note_and_server_text));
    EXPECT_EQ(admin.clear(), 0x7ffffu);
    EXPECT_TRUE(admin.empty());

    permissions user;
    user.add(483359).add(permissions(485407));
    // 483359 is 0x7601f and 485407 is 0x7681f, so the second add brings in only 0x800.
    EXPECT_EQ(user, 483359u | 485407u);
    EXPECT_EQ((permissions(0x3) & 0x2), 0x2u);
    EXPECT_EQ(permissions(0xff).mask(0x0f).get(), 0x0fu);
}

} // namespace
} // namespace tav
