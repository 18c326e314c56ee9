/*
 * Keeps the per-connection timer, strand access and busy check that the socket classes build on. A
 * step sets step_deadline through start_timer and clears it through stop_timer, while a single
 * timer wait, whose expiry is kept in wait_expiry, serves many steps in turn: when it fires it
 * calls timeout, waits on for a later deadline, or ends quietly. These fields have no lock, so the
 * timer functions must run on the strand, where the wait handler runs too.
 */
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

// Defaulted here, where state is a complete type, as the unique_ptr needs to delete it.
async_socket::~async_socket() = default;

namespace {

// Waits on the state's timer until `expiry`; see start_wait_timer.
void arm_wait_timer(async_socket::state& state, clock_type::time_point expiry,
                    std::weak_ptr<async_socket_callback> owner)
{
    auto& timer = state.wait_timer;
    // A later wait still pending completes as cancelled.
    timer.expires_at(expiry);
    state.wait_expiry = expiry;
    timer.async_wait(boost::asio::bind_executor(
        state.strand, [&state, expiry, owner = std::move(owner)](const boost::system::error_code& ec) {
            // Cancelled: a sooner wait replaced this one, or the connection is gone.
            if (ec == boost::asio::error::operation_aborted)
                return;
            // The handler holds state by plain reference, so the owner must be locked before state
            // is read.
            const auto held = owner.lock();
            // An expiry queued before the timer was set again belongs to no wait.
            if (!held || state.wait_expiry != expiry)
                return;
            // Without this, start_wait_timer would take the spent wait for a pending one and never
            // arm the timer again.
            state.wait_expiry = clock_type::time_point::max();
            // No step is timed, or the one in progress began after this wait was set.
            if (state.step_deadline == clock_type::time_point::max())
                return;
            if (state.step_deadline > clock_type::now()) {
                arm_wait_timer(state, state.step_deadline, held);
                return;
            }
            try {
                held->timeout();
            } catch (const std::exception& e) {
                log_exception(log_level::error, e);
            }
        }));
}

} // namespace

void start_wait_timer(async_socket::state& state, std::chrono::nanoseconds limit,
                      const std::shared_ptr<async_socket_callback>& owner)
{
    state.step_deadline = timer_deadline(limit);
    // With a 5 s limit, a step at 0 s arms a wait for 5 s. A step at 3 s has its deadline at 8 s
    // and returns here; the wait fires at 5 s and is set again for 8 s.
    if (state.wait_expiry <= state.step_deadline)
        return;
    arm_wait_timer(state, state.step_deadline, owner);
}

void stop_wait_timer(async_socket::state& state)
{
    state.step_deadline = clock_type::time_point::max();
}

void end_wait_timer(async_socket::state& state)
{
    state.step_deadline = clock_type::time_point::max();
    if (state.wait_expiry == clock_type::time_point::max())
        return;
    // The cancel below cannot recall an expiry already queued; the changed value makes its handler
    // return.
    state.wait_expiry = clock_type::time_point::max();
    state.wait_timer.cancel();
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
    // Handlers already bound keep the old strand and could run alongside those on the new one.
    state_->strand = boost::asio::make_strand(state_->executor);
}

// True means the callback has already run, so the caller must return without calling it again.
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
