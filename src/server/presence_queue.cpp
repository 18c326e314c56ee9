#include "server/presence_queue.h"

#include "core/log.h"
#include "core/test_hook.h"
#include "message/data_notify.h"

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
