#include "core/line_reader.h"

#include "core/exception.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tav {

line_reader::line_reader(int input)
    : input_(input), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), ended_(input < 0)
{
    if (wake_ < 0)
        throw exception(std::string("Unable to create the console's wake-up descriptor: ") + std::strerror(errno));
}

line_reader::~line_reader()
{
    ::close(wake_);
}

line_reader::result line_reader::read(std::string& line)
{
    for (;;) {
        if (stopped_.load())
            return result::stopped;
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            line.assign(pending_, 0, end);
            pending_.erase(0, end + 1);
            return result::line;
        }
        if (ended_) {
            if (pending_.empty())
                return result::ended;
            line = std::move(pending_);
            pending_.clear();
            return result::line;
        }
        std::array<pollfd, 2> waits{pollfd{wake_, POLLIN, 0}, pollfd{input_, POLLIN, 0}};
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            ended_ = true;
            continue;
        }
        // The event descriptor stays readable once written: every later wait ends at once.
        if (waits[0].revents != 0)
            continue;
        const auto input = waits[1].revents;
        if (input & POLLNVAL) {
            ended_ = true;
            continue;
        }
        if ((input & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        std::array<char, 4096> chunk;
        const ssize_t got = ::read(input_, chunk.data(), chunk.size());
        if (got > 0)
            pending_.append(chunk.data(), static_cast<std::size_t>(got));
        // A descriptor somebody made non-blocking may have nothing after all: wait again.
        else if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        else
            ended_ = true; // end of file, or a terminal that has gone away (EIO)
    }
}

void line_reader::stop()
{
    stopped_.store(true);
    const std::uint64_t one = 1;
    // Only fails when the counter is full, and then it is readable already.
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
}

} // namespace tav
