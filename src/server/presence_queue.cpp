#include "server/presence_queue.h"

#include "core/log.h"

#include <exception>
#include <utility>

namespace tav {

void presence_queue::tell(std::vector<news> pieces)
{
    {
        const std::lock_guard held(mutex_);
        for (auto& piece : pieces)
            if (piece.holds() && !piece.datagrams.empty())
                queued_.push_back(std::move(piece.datagrams));
        if (sending_ || queued_.empty())
            return;
        sending_ = true;
    }
    for (;;) {
        std::vector<connected_audience::datagram> next;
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
            connected_audience::send(next);
        } catch (const std::exception& e) {
            // The rest still goes: whoever queues next finds nobody sending otherwise.
            log_exception(log_level::error, e);
        }
    }
}

} // namespace tav
