// The Asio objects behind async_socket, kept out of its header so that the classes that only
// pass connections around do not compile Asio. For the transport's own sources and the
// server machines.
#pragma once

#include "net/async_socket.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <exception>
#include <type_traits>
#include <utility>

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
    // Strand only. The deadline of the step in progress, the end of time when none is timed;
    // and the expiry of the wait pending on wait_timer, the end of time when none is.
    clock_type::time_point step_deadline = clock_type::time_point::max();
    clock_type::time_point wait_expiry = clock_type::time_point::max();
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

// Sets the step deadline of the state to the given limit from now: once it passes, owner's
// timeout runs on the strand (what it throws is logged). Steps follow each other every few
// microseconds and nearly all end in time, so the timer itself is set only when no wait is
// pending that expires before the deadline: a wait that expires early finds the deadline
// moved and waits on for the rest. The wait holds owner weakly: a connection let go of
// before its wait expires is not kept alive by it.
void start_wait_timer(async_socket::state& state, std::chrono::nanoseconds limit,
                      const std::shared_ptr<async_socket_callback>& owner);
// Clears the step deadline: a wait still pending, or an expiry already queued, ends without
// calling timeout. Never touches the timer.
void stop_wait_timer(async_socket::state& state);
// Clears the step deadline and cancels a wait still pending, so that the timer keeps the
// event loop busy no longer: for cancel and close, which are rare.
void end_wait_timer(async_socket::state& state);

// A completion on the connection's strand that continues the operation that started it. An
// operation that completes at once (the bytes were there, the send went out whole) then has
// its completion queued on the thread that started it, which runs it as soon as the current
// handler returns, instead of waking an idle worker to run it: with several workers each such
// hand-off cost a wake-up and a switch on another core. bind_executor alone loses this mark.
template <typename Handler>
class strand_continuation
{
public:
    using executor_type = boost::asio::strand<async_socket::state::executor_type>;

    strand_continuation(const executor_type& strand, Handler handler) : strand_(strand), handler_(std::move(handler)) {}

    executor_type get_executor() const noexcept { return strand_; }

    template <typename... Args>
    void operator()(Args&&... args)
    {
        handler_(std::forward<Args>(args)...);
    }

    friend bool asio_handler_is_continuation(strand_continuation*) { return true; }

private:
    executor_type strand_;
    Handler handler_;
};

template <typename Handler>
strand_continuation<std::decay_t<Handler>> continue_on(async_socket::state& state, Handler&& handler)
{
    return {state.strand, std::forward<Handler>(handler)};
}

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
