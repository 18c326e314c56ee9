// A seam for tests: a function set from any thread and run where the server reaches a race
// point, so that a test can land another step exactly there. The hook is copied under the lock
// and called outside it, so it may block, or set a hook itself. While none is set, a run costs
// one relaxed atomic load and takes no lock: the release build pays no more on its hot paths.
// Any thread; `run` throws what the hook throws.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace tav {

template <class... Args>
class test_hook
{
public:
    using function = std::function<void(Args...)>;

    // An empty function removes the hook.
    void set(function hook)
    {
        const std::lock_guard held(mutex_);
        hooked_.store(static_cast<bool>(hook), std::memory_order_relaxed);
        hook_ = std::move(hook);
    }

    // Calls the hook, when one is set, with the arguments.
    void run(Args... args) const
    {
        if (!hooked_.load(std::memory_order_relaxed))
            return;
        function hook;
        {
            const std::lock_guard held(mutex_);
            hook = hook_;
        }
        if (hook)
            hook(std::forward<Args>(args)...);
    }

private:
    mutable std::mutex mutex_;
    function hook_; // guarded by mutex_
    // Relaxed is enough: the flag only spares the lock, and a set that happens before a run
    // is seen by it; the function itself is read under the lock.
    std::atomic<bool> hooked_{false};
};

} // namespace tav
