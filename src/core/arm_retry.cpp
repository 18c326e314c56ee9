/*
 * Arms a one-shot timer whose task also runs, with false, when a stop cancels the wait. The
 * timer's handler owns the shared wait state and keeps it alive until it has run; the stop
 * callback holds it only weakly.
 */
#include "core/arm_retry.h"

#include "core/context_component.h"

#include <boost/asio/steady_timer.hpp>

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace tav {

namespace {

// A retry's wait: armed and ended under one lock, so that an end that comes first leaves it
// unarmed.
struct retry_wait
{
    retry_wait(boost::asio::io_context& loop, std::chrono::milliseconds delay) : timer(loop, delay) {}

    void end()
    {
        const std::lock_guard held(mutex);
        ended = true;
        // Cancelling cannot recall a handler already queued by expiry: its task still gets true.
        timer.cancel();
    }

    std::mutex mutex;
    boost::asio::steady_timer timer; // guarded by mutex
    bool ended = false;              // guarded by mutex
};

} // namespace

bool arm_retry(const std::shared_ptr<context_component>& context, std::function<void(bool fired)> task,
               std::chrono::milliseconds delay)
{
    if (!context)
        return false;
    try {
        auto wait = std::make_shared<retry_wait>(context->get_io_context(), delay);
        // Registered before the timer is armed: a stop that gets in between has nothing to cancel
        // but sets the ended flag, which the test under the lock then sees.
        const auto key = context->at_stop([weak = std::weak_ptr<retry_wait>(wait)] {
            if (const auto waiting = weak.lock())
                waiting->end();
        });
        const std::lock_guard held(wait->mutex);
        if (wait->ended)
            return false;
        wait->timer.async_wait([wait, key, stopper = std::weak_ptr<context_component>(context),
                                task = std::move(task)](const boost::system::error_code& error) {
            // The finished wait takes its stop callback off the context, if that still exists.
            if (const auto stopping = stopper.lock())
                stopping->forget(key);
            task(!error);
        });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace tav
