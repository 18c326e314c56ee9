/*
 * Runs an io_context on a set of worker threads. start takes a work guard, which keeps idle
 * workers inside run, and then creates them; stop runs the registered callbacks and drops the
 * guard, so that run returns once the pending work is done; join waits for that. The draining flag
 * and the callbacks are shared between threads under stop_mutex_.
 */
#include "core/context_component.h"

#include "core/entity.h"
#include "core/exception.h"
#include "core/log.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace tav {

struct context_component::work_guard
{
    explicit work_guard(boost::asio::io_context& io) : guard(io.get_executor()) {}
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard;
};

context_component::context_component(const std::shared_ptr<entity>& owner)
    : component(owner), io_context_(std::make_unique<boost::asio::io_context>())
{
    // Stopped from the outset, so that the first start begins from a stopped loop.
    io_context_->stop();
}

context_component::~context_component()
{
    // The guard is still held here, so without this outright stop the workers would stay in run
    // and the join would not end.
    io_context_->stop();
    join_threads();
    work_guard_.reset();
}

void context_component::start()
{
    if (!io_context_->stopped())
        return;
    // A stopped io_context makes run return at once until restart clears that state.
    io_context_->restart();
    // Take the new guard before dropping the old one so the loop never runs out of work.
    auto guard = std::make_unique<work_guard>(*io_context_);
    std::swap(work_guard_, guard);
    guard.reset();
    {
        // Cleared before the new workers exist, so that a handler they run can register a callback
        // instead of having it run at once.
        const std::lock_guard held(stop_mutex_);
        draining_ = false;
    }

    // Threads from an earlier run stay in the vector until they are joined, so the new ones are
    // added behind them.
    threads_.reserve(threads_.size() + thread_count_);
    for (std::uint16_t i = 0; i < thread_count_; ++i)
        threads_.emplace_back([this] { run_worker(); });
}

void context_component::stop()
{
    std::map<std::uint64_t, std::function<void()>> ending;
    {
        const std::lock_guard held(stop_mutex_);
        draining_ = true;
        // The swap empties the map under the lock, so each callback runs once, in key order, and
        // may itself call forget or draining without a deadlock. From here on forget can no longer
        // take these callbacks back.
        ending.swap(at_stop_);
    }
    for (auto& [key, end] : ending)
        end();
    if (!io_context_->stopped())
        work_guard_.reset();
}

std::uint64_t context_component::at_stop(std::function<void()> end)
{
    {
        const std::lock_guard held(stop_mutex_);
        // The check and the insertion share one lock with stop: a callback is either in the map
        // before the swap or sees draining_ set and runs below. Keys start at 1, so 0 means it has
        // already run, and forgetting 0 does nothing.
        if (!draining_) {
            const auto key = ++next_stop_key_;
            at_stop_.emplace(key, std::move(end));
            return key;
        }
    }
    end();
    return 0;
}

void context_component::forget(std::uint64_t key)
{
    const std::lock_guard held(stop_mutex_);
    at_stop_.erase(key);
}

bool context_component::draining() const
{
    const std::lock_guard held(stop_mutex_);
    return draining_;
}

void context_component::restart()
{
    stop();
    start();
}

void context_component::join()
{
    join_threads();
}

void context_component::run_worker()
{
    for (;;) {
        try {
            // An exception from a handler leaves run without stopping the loop, so run can be
            // called again with no restart. A normal return means the loop is out of work or
            // stopped.
            io_context_->run();
            return;
        } catch (const std::exception& e) {
            log_exception(log_level::fatal, e);
            log_flush();
        }
    }
}

void context_component::join_threads()
{
    for (auto& thread : threads_) {
        if (!thread.joinable())
            continue;
        try {
            thread.join();
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
        }
    }
    // A thread that could not be joined (a worker joining itself) must not terminate us.
    for (auto& thread : threads_)
        if (thread.joinable())
            thread.detach();
    threads_.clear();
}

boost::asio::io_context& find_io_context(const std::shared_ptr<entity>& owner)
{
    auto context = owner ? owner->find<context_component>() : nullptr;
    if (!context)
        throw exception("No context component");
    // The reference does not keep the component alive; the entity tree must do so while the loop
    // is in use.
    return context->get_io_context();
}

boost::asio::io_context& get_local_io_context(const std::shared_ptr<entity>& owner)
{
    auto context = owner ? owner->get<context_component>() : nullptr;
    if (!context)
        throw exception("No context component");
    return context->get_io_context();
}

} // namespace tav
