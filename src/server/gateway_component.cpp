#include "server/gateway_component.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/io_context_strand.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <unordered_set>

namespace tav {

struct gateway_component::state
{
    explicit state(boost::asio::io_context& io) : strand(io) {}

    // Every delivery starts here, and only here are retry timers armed, handled and cancelled.
    boost::asio::io_context::strand strand;
    std::unordered_set<std::shared_ptr<boost::asio::steady_timer>> timers;
};

gateway_component::gateway_component(const std::shared_ptr<entity>& owner)
    : context_component(owner), state_(std::make_unique<state>(get_io_context())), pool_(get_io_context())
{
}

gateway_component::~gateway_component()
{
    get_io_context().stop();
    context_component::join();
}

void gateway_component::init()
{
    pool_.host = host;
    pool_.port = port;
}

void gateway_component::stop()
{
    context_component::stop();
    // A timer may not be touched from two threads at once, so the cancel goes to the strand.
    // A pending wait keeps the loop running until it has run; with the loop not running no
    // wait is pending and the queued cancel has nothing to do.
    boost::asio::post(state_->strand, [s = state_.get()] {
        for (const auto& timer : s->timers)
            timer->cancel();
    });
}

void gateway_component::join()
{
    context_component::join();
    pool_.clear();
    state_->timers.clear();
}

bool gateway_component::valid() const
{
    return context_component::valid() && !host.empty() && port != 0;
}

std::uint16_t gateway_component::thread_count_for(std::uint32_t server_threads)
{
    if (server_threads < 2)
        return 1;
    if (server_threads > 9)
        return 4;
    return static_cast<std::uint16_t>(server_threads / 2);
}

} // namespace tav
