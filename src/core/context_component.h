// The server's event loop and the worker threads that run it. start, stop, restart and join
// are called from the main thread only; the loop itself is used from any thread. A worker
// never dies from a handler's exception: it logs it as fatal and runs the loop again.
#pragma once

#include "core/component.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace tav {

class context_component : public component
{
public:
    explicit context_component(const std::shared_ptr<entity>& owner);
    // Stops the loop outright and joins the threads; queued handlers are destroyed unrun.
    ~context_component() override;

    // From a stopped loop: restarts it, takes a work guard and creates thread_count
    // workers. Does nothing while the loop runs. Throws std::system_error when a thread
    // cannot be created (the threads made before it keep running).
    void start() override;
    // Releases the work guard: the loop drains its pending work, then the workers end.
    void stop() override;
    // Runs `end` when the next stop begins, or at once when one has begun, unless forget takes
    // it back first: work that waits on a timer to try again ends its wait there, or the loop
    // would run on until the timer fires and hold the stop up. Answers the key for forget. Any
    // thread; `end` runs on the thread that stops, outside this component's lock.
    std::uint64_t at_stop(std::function<void()> end);
    void forget(std::uint64_t key);
    // From a stop until the next start: work about to wait on a short timer to try again gives
    // up instead. Any thread.
    bool draining() const;
    void restart() override;
    // Joins every worker (a failing join is logged at error level) and forgets them.
    virtual void join();

    boost::asio::io_context& get_io_context() const { return *io_context_; }

    std::uint16_t get_thread_count() const { return thread_count_; }
    void set_thread_count(std::uint16_t count) { thread_count_ = count; }
    std::size_t thread_size() const { return threads_.size(); }

    std::uint32_t get_flags() const { return flags_.load(); }
    void set_flags(std::uint32_t mask) { flags_.fetch_or(mask); }
    void clear_flags(std::uint32_t mask) { flags_.fetch_and(~mask); }
    bool has_flags(std::uint32_t mask) const { return (flags_.load() & mask) == mask; }

private:
    struct work_guard;

    void run_worker();
    void join_threads();

    std::unique_ptr<boost::asio::io_context> io_context_;
    std::unique_ptr<work_guard> work_guard_;
    std::vector<std::thread> threads_;
    std::atomic<std::uint32_t> flags_{0};
    mutable std::mutex stop_mutex_;
    // From a stop until the next start; guarded by stop_mutex_, as are the two below.
    bool draining_ = false;
    std::map<std::uint64_t, std::function<void()>> at_stop_;
    std::uint64_t next_stop_key_ = 0;
    std::uint16_t thread_count_ = 4;
};

// The event loop of the nearest context component up the tree (own table only for the
// local forms). Throw tav::exception when there is none.
boost::asio::io_context& find_io_context(const std::shared_ptr<entity>& owner);
boost::asio::io_context& get_local_io_context(const std::shared_ptr<entity>& owner);

} // namespace tav
