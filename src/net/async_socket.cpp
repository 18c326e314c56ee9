#include "net/async_socket.h"

#include "core/context_component.h"
#include "core/log.h"
#include "net/async_socket_state.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>


namespace tav {

namespace {

using clock_type = async_socket::state::clock_type;

} // namespace

async_socket::async_socket(boost::asio::io_context& io) : state_(std::make_unique<state>(io)) {}

async_socket::async_socket(const std::shared_ptr<entity>& owner) : async_socket(find_io_context(owner)) {}

async_socket::~async_socket() = default;

void start_wait_timer(async_socket::state& state, std::chrono::nanoseconds limit,
                      std::shared_ptr<async_socket_callback> owner)
{
    auto& timer = state.wait_timer;
    timer.expires_at(timer_deadline(limit));
    timer.async_wait(boost::asio::bind_executor(state.strand, [&timer, owner = std::move(owner)](
                                                                  const boost::system::error_code& ec) {
        if (ec == boost::asio::error::operation_aborted)
            return;
        // An expiry already queued when the step ended, or when the timer was re-armed for
        // the next step, must not cut that next step short.
        if (timer.expiry() > clock_type::now())
            return;
        try {
            owner->timeout();
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
        }
    }));
}

void stop_wait_timer(async_socket::state& state)
{
    // Moving the expiry to the end of time cancels the pending wait and marks any expiry
    // already queued as stale (see start_wait_timer).
    state.wait_timer.expires_at(clock_type::time_point::max());
}

void async_socket::start_timer()
{
    if (time_limit == std::chrono::nanoseconds::zero())
        return;
    start_wait_timer(*state_, time_limit, shared_from_this());
}

void async_socket::stop_timer()
{
    stop_wait_timer(*state_);
}

bool async_socket::running_in_strand() const
{
    return state_->strand.running_in_this_thread();
}

void async_socket::defer(function fn)
{
    boost::asio::defer(state_->strand, std::move(fn));
}

void async_socket::dispatch(function fn)
{
    boost::asio::dispatch(state_->strand, std::move(fn));
}

void async_socket::post(function fn)
{
    boost::asio::post(state_->strand, std::move(fn));
}

void async_socket::set_session_id(std::size_t size, const void* data)
{
    session_id.assign(static_cast<const char*>(data), size);
}

void async_socket::renew_strand()
{
    state_->strand = boost::asio::make_strand(state_->executor);
}

bool async_socket::refuse_if_busy(const count_callback& callback)
{
    if (!busy)
        return false;
    callback(boost::asio::error::already_started, 0);
    return true;
}

bool async_socket::refuse_if_busy(const view_callback& callback)
{
    if (!busy)
        return false;
    callback(boost::asio::error::already_started, {});
    return true;
}

} // namespace tav
