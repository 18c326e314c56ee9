/*
 * Runs a machine's open and close either on the caller's thread or through its strand, with an
 * atomic flag deciding whether a start or stop has any effect. Starting claims the flag before it
 * stores a handler; stopping cancels the timer, drops both flags and then closes. Nothing here
 * calls the stored handlers by itself: that is left to run_start_handler and run_stop_handler.
 */
#include "core/machine_component.h"

#include "core/context_component.h"

#include <boost/asio/post.hpp>

namespace tav {

machine_component::machine_component(const std::shared_ptr<entity>& owner)
    : machine_component(owner, find_io_context(owner))
{
}

machine_component::machine_component(const std::shared_ptr<entity>& owner, boost::asio::io_context& io)
    : component(owner), io_context_(io), strand_(boost::asio::make_strand(io)), timer_(io)
{
}

machine_component::~machine_component()
{
    timer_.cancel();
}

void machine_component::clear()
{
    start_handler_ = nullptr;
    stop_handler_ = nullptr;
}

void machine_component::cancel_timer()
{
    timer_.cancel();
}

bool machine_component::try_start()
{
    // The exchange returns the old value, so true means this call turned the flag on; a later
    // start gets false and must leave the stored handler alone.
    return !started_flag_.exchange(true);
}

bool machine_component::started() const
{
    return started_flag_.load();
}

bool machine_component::active() const
{
    return active_flag_.load();
}

void machine_component::reopen()
{
    close();
    open();
}

void machine_component::start()
{
    if (!try_start())
        return;
    active_flag_ = true;
    start_handler_ = nullptr;
    open();
}

void machine_component::stop()
{
    cancel_timer();
    if (!started())
        return;
    active_flag_ = false;
    stop_handler_ = nullptr;
    // Dropped before close runs, so a close that throws still leaves the machine stopped and able
    // to start again.
    started_flag_ = false;
    close();
}

void machine_component::restart()
{
    cancel_timer();
    reopen();
}

void machine_component::async_start()
{
    async_start_with(nullptr);
}

void machine_component::async_start_with(handler on_start)
{
    if (!try_start())
        return;
    active_flag_ = true;
    start_handler_ = std::move(on_start);
    post(task::open);
}

void machine_component::async_stop()
{
    begin_stop(nullptr);
}

void machine_component::async_stop_with(handler on_stop)
{
    begin_stop(std::move(on_stop));
}

void machine_component::begin_stop(handler on_stop)
{
    cancel_timer();
    if (!started())
        return;
    active_flag_ = false;
    stop_handler_ = std::move(on_stop);
    started_flag_ = false;
    // Goes through the same strand as the open, so a close posted after an open runs after it.
    post(task::close);
}

void machine_component::run_start_handler()
{
    if (start_handler_) {
        // Moved out and the member emptied before the call, so the handler can store a successor
        // without it being wiped afterwards.
        auto on_start = std::move(start_handler_);
        start_handler_ = nullptr;
        on_start();
    }
}

void machine_component::run_stop_handler()
{
    if (stop_handler_) {
        auto on_stop = std::move(stop_handler_);
        stop_handler_ = nullptr;
        on_stop();
    }
}

void machine_component::async_restart()
{
    cancel_timer();
    post(task::reopen);
}

void machine_component::post(task what)
{
    // The task keeps the machine alive until the strand has run it.
    boost::asio::post(strand_, [self = shared_from_this(), what] {
        switch (what) {
        case task::open: self->open(); break;
        case task::close: self->close(); break;
        case task::reopen: self->reopen(); break;
        }
    });
}

} // namespace tav
