/*
 * Base of a client connection: it drives the deadline timer, records an expiry and handles the
 * parts of closing and resetting that need no descriptor. timeout calls the virtual close, so an
 * expired deadline also runs the teardown of the derived class.
 */
#include "net/socket.h"

#include "core/context_component.h"
#include "crypto/key_bytes.h"
#include "net/socket_state.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/strand.hpp>

#include <algorithm>

namespace tav {

const boost::system::error_code socket_failure_code(-1, boost::system::system_category());

socket::socket(boost::asio::io_context& io) : state_(std::make_unique<state>(io)) {}

socket::socket(const std::shared_ptr<entity>& owner) : socket(find_io_context(owner)) {}

socket::~socket() = default;

void socket::start_timer()
{
    if (time_limit == std::chrono::seconds::zero())
        return;
    // Saturates instead of overflowing; the deadline then lies at the clock's end.
    constexpr auto most = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::nanoseconds::max());
    // Clamped at both ends because seconds become nanoseconds: with a 64-bit count the bound is
    // 9,223,372,036 s, so a limit of 10,000,000,000 s turns into the maximum and does not wrap.
    const auto limit = time_limit > most ? std::chrono::nanoseconds::max()
                                         : std::chrono::nanoseconds(std::max(time_limit, -most));
    start_wait_timer(*state_, limit, shared_from_this());
}

void socket::stop_timer()
{
    stop_wait_timer(*state_);
}

void socket::timeout()
{
    // Set before the close, so the operations it aborts find the flag already true in their
    // callbacks.
    deadline_expired_.store(true);
    close();
}

void socket::end_timer()
{
    boost::asio::dispatch(state_->strand, [this, self = shared_from_this()] { end_wait_timer(*state_); });
}

void socket::reset()
{
    // The scratch buffer held plaintext: wiped before it is let go.
    wipe_key(buffer);
    renew_strand();
}

bool socket::running_in_strand() const
{
    return state_->strand.running_in_this_thread();
}

void socket::close()
{
    connected_time = 0;
}

void socket::renew_strand()
{
    state_->strand = boost::asio::make_strand(state_->executor);
}

} // namespace tav
