// Base of the network machines (the TCP listener, the UDP socket): start and stop happen
// once each, either on the calling thread or posted to the machine's strand, where open,
// close and reopen of one machine never overlap. A derived machine supplies open and close;
// close calls the stored stop handler once its endpoint is closed. Start and stop may be
// called from any thread. Exceptions from open or close reach the caller, or the worker
// loop when posted.
#pragma once

#include "core/component.h"
#include "core/loop_strand.h"

#include <atomic>
#include <functional>
#include <memory>

#include <boost/asio/steady_timer.hpp>

namespace tav {

class machine_component : public component, public std::enable_shared_from_this<machine_component>
{
public:
    using handler = std::function<void()>;

    // Works on the loop of the nearest context component.
    explicit machine_component(const std::shared_ptr<entity>& owner);
    machine_component(const std::shared_ptr<entity>& owner, boost::asio::io_context& io);
    ~machine_component() override;

    void clear() override;
    void restart() override;
    void start() override;
    void stop() override;

    virtual void cancel_timer();
    // One atomic exchange: of two concurrent starts exactly one wins.
    virtual bool try_start();
    virtual bool started() const;
    virtual void reopen();
    virtual void open() {}
    virtual void close() {}
    virtual void async_restart();
    virtual void async_start();
    virtual void async_start_with(handler on_start);
    virtual void async_stop();
    // The handler is called by the derived close, after the endpoint is closed; it is
    // dropped uncalled when the machine was not started.
    virtual void async_stop_with(handler on_stop);
    virtual bool active() const;
    virtual bool inactive() const { return !active(); }

protected:
    // For the derived open and close: each runs its stored handler once, if there is one.
    void run_start_handler();
    void run_stop_handler();

    boost::asio::io_context& io_context_;
    loop_strand strand_;
    boost::asio::steady_timer timer_;
    handler start_handler_;
    handler stop_handler_;

private:
    enum class task { open, close, reopen };
    void post(task what);
    void begin_stop(handler on_stop);

    std::atomic<bool> started_flag_{false};
    std::atomic<bool> active_flag_{false};
};

// A machine driven only through the asynchronous operations: the component-level start,
// stop and restart do nothing.
class async_machine_component : public machine_component
{
public:
    using machine_component::machine_component;

    void restart() override {}
    void start() override {}
    void stop() override {}
};

} // namespace tav
