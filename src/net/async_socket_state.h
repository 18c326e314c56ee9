// The Asio objects behind async_socket, kept out of its header so that the classes that only
// pass connections around do not compile Asio. For the transport's own sources and the
// server machines.
#pragma once

#include "net/async_socket.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <exception>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

namespace tav {

struct async_socket::state
{
    using executor_type = boost::asio::io_context::executor_type;
    using clock_type = boost::asio::steady_timer::clock_type;

    explicit state(boost::asio::io_context& io)
        : executor(io.get_executor()), strand(boost::asio::make_strand(executor)), wait_timer(io)
    {
    }

    executor_type executor;
    boost::asio::strand<executor_type> strand;
    boost::asio::steady_timer wait_timer;
};

// Runs fn and turns what it throws into a code for fail: a system error's own code, anything
// else Exception. Strand functions and completions report through it, never by throwing.
// fn's call of the callback is inside the guard too, so a callback that throws is called
// once more, with that code.
template <typename Fn, typename Fail>
void guarded(Fn&& fn, Fail&& fail)
{
    try {
        fn();
    } catch (const boost::system::system_error& e) {
        fail(e.code());
    } catch (const std::exception&) {
        fail(make_error_code(socket_error::exception));
    }
}

// Arms the timer of the state for the given limit: an expiry calls owner's timeout on the
// strand (what it throws is logged). The completion holds owner until it has run.
void start_wait_timer(async_socket::state& state, std::chrono::nanoseconds limit,
                      std::shared_ptr<async_socket_callback> owner);
// Disarms it: a pending wait completes as cancelled, and an expiry already queued is stale.
void stop_wait_timer(async_socket::state& state);

// now + the given limit, saturating at the clock's end instead of overflowing; a negative
// limit counts as zero, so the deadline is now.
inline async_socket::state::clock_type::time_point timer_deadline(std::chrono::nanoseconds limit)
{
    using clock_type = async_socket::state::clock_type;
    const auto now = clock_type::now();
    const auto room = clock_type::time_point::max() - now;
    const auto wait = std::max(limit, std::chrono::nanoseconds::zero());
    const auto step = std::chrono::duration_cast<clock_type::duration>(wait);
    return step >= room ? clock_type::time_point::max() : now + step;
}

} // namespace tav
