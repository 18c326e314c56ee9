#include "server/presence_queue.h"

#include "core/log.h"
#include "core/test_hook.h"
#include "message/data_notify.h"
#include "server/sight_losses.h"

#include <exception>
#include <utility>

namespace tav {

namespace {

test_hook<const data_notify&> send_hook;

} // namespace

void presence_queue::tell(std::vector<news> pieces)
{
    {
        const std::lock_guard held(mutex_);
        for (auto& piece : pieces)
            if (piece.notify && piece.devices && piece.devices->size() != 0 && piece.holds())
                queued_.push_back(std::move(piece));
        if (sending_ || queued_.empty())
            return;
        sending_ = true;
    }
    // The devices read again for the pieces of one change, while no other loss of sight is told.
    std::shared_ptr<const connected_audience> stale, fresh;
    std::uint64_t fresh_at = 0;
    for (;;) {
        news next;
        {
            const std::lock_guard held(mutex_);
            if (queued_.empty()) {
                sending_ = false;
                return;
            }
            next = std::move(queued_.front());
            queued_.pop_front();
        }
        try {
            send_hook.run(*next.notify);
            const auto now = sight_losses();
            if (next.read_again && next.read_at != now) {
                if (next.devices != stale || fresh_at != now) {
                    // Remembered once read: a read that throws leaves nothing to share.
                    fresh = next.read_again();
                    stale = next.devices;
                    fresh_at = now;
                }
                next.devices = fresh;
            }
            if (next.devices)
                next.devices->deliver(next.notify, false);
        } catch (const std::exception& e) {
            // The rest still goes: whoever queues next finds nobody sending otherwise.
            log_exception(log_level::error, e);
        }
    }
}

void set_presence_send_hook(std::function<void(const data_notify&)> hook)
{
    send_hook.set(std::move(hook));
}

} // namespace tav
