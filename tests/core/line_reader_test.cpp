// Lines from a pipe and a terminal: split as they come, the end of the input, and a stop that
// ends a wait no input would end.
#include "core/line_reader.h"

#include "core/pipe_ends.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

namespace tav {
namespace {

using namespace std::chrono_literals;
using result = line_reader::result;
using test::pipe_ends;

struct outcome
{
    result kind;
    std::string line;
};

outcome read_one(line_reader& reader)
{
    std::string line;
    const auto kind = reader.read(line);
    return {kind, line};
}

// A read on a thread of its own that waits for input that never comes, then a stop: the read
// must still be waiting before the stop and must end with it. `release` frees a read that
// the stop failed to end, so that a failure does not hang the test.
template <typename Release>
void expect_stop_ends_the_wait(line_reader& reader, Release release)
{
    auto waiting = std::async(std::launch::async, [&reader] { return read_one(reader); });
    EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout) << "waits for a line";
    reader.stop();
    const bool ended = waiting.wait_for(10s) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the stop ends the wait";
    if (!ended)
        release();
    EXPECT_EQ(waiting.get().kind, result::stopped);
}

TEST(line_reader, splits_lines_as_they_come_and_ends_with_the_input)
{
    pipe_ends pipe;
    line_reader reader(pipe.input());
    pipe.write("first\nsec");
    EXPECT_EQ(read_one(reader).line, "first");
    pipe.write("ond\n\nlast");
    EXPECT_EQ(read_one(reader).line, "second");
    const auto empty = read_one(reader);
    EXPECT_EQ(empty.kind, result::line);
    EXPECT_EQ(empty.line, "");
    pipe.end();
    // The last line lacks its line end; it still comes before the end.
    const auto last = read_one(reader);
    EXPECT_EQ(last.kind, result::line);
    EXPECT_EQ(last.line, "last");
    EXPECT_EQ(read_one(reader).kind, result::ended);
    EXPECT_EQ(read_one(reader).kind, result::ended);
}

TEST(line_reader, an_input_that_is_over_has_ended_at_once)
{
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    for (const int input : {-1, null}) {
        SCOPED_TRACE(input);
        line_reader reader(input);
        EXPECT_EQ(read_one(reader).kind, result::ended);
    }
    ::close(null);
}

TEST(line_reader, a_stop_ends_a_wait_on_a_silent_pipe_and_every_read_after)
{
    pipe_ends pipe;
    line_reader reader(pipe.input());
    expect_stop_ends_the_wait(reader, [&] { pipe.end(); });
    // Lines that come after the stop are not handed out.
    pipe.write("late\n");
    EXPECT_EQ(read_one(reader).kind, result::stopped);
    EXPECT_TRUE(reader.is_stopped());
}

TEST(line_reader, reads_a_terminal_and_a_stop_ends_its_wait)
{
    int controller = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    line_reader reader(terminal);
    const std::string typed = "s\n";
    ASSERT_EQ(::write(controller, typed.data(), typed.size()), ssize_t(typed.size()));
    const auto line = read_one(reader);
    EXPECT_EQ(line.kind, result::line);
    EXPECT_EQ(line.line, "s");
    expect_stop_ends_the_wait(reader, [&] { ASSERT_EQ(::write(controller, "\n", 1), 1); });
    ::close(terminal);
    ::close(controller);
}

} // namespace
} // namespace tav
