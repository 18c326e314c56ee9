// Both ends of a pipe for a reader under test; the writer can be closed early to end the
// input. Closes what is left open when it goes.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace tav::test {

class pipe_ends
{
public:
    pipe_ends() { EXPECT_EQ(::pipe(ends_), 0); }
    ~pipe_ends()
    {
        end();
        ::close(ends_[0]);
    }
    pipe_ends(const pipe_ends&) = delete;
    pipe_ends& operator=(const pipe_ends&) = delete;

    int input() const { return ends_[0]; }
    void write(const std::string& text) { EXPECT_EQ(::write(ends_[1], text.data(), text.size()), ssize_t(text.size())); }
    void end()
    {
        if (ends_[1] >= 0)
            ::close(ends_[1]);
        ends_[1] = -1;
    }

private:
    int ends_[2] = {-1, -1};
};

} // namespace tav::test
