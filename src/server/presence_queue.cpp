#include "server/presence_queue.h"

#include "core/arm_retry.h"
#include "core/bounded_lines.h"
#include "core/context_component.h"
#include "core/entity.h"
#include "core/global_entity.h"
#include "core/log_format.h"
#include "core/test_hook.h"
#include "db/sql_exception.h"
#include "message/data_notify.h"
#include "server/sight_losses.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace tav {

namespace {

test_hook<const data_notify&> send_hook;
test_hook<const data_notify&> seal_hook;
test_hook<const data_notify&> read_hook;

// Hands `task` to the event loop: the rest of a batch. False when there is no event loop (a
// test without one): the caller sends on.
template <class Task>
bool run_later(Task task)
{
    const auto owner = global_entity;
    const auto context = owner ? owner->find<context_component>() : nullptr;
    if (!context)
        return false;
    try {
        boost::asio::post(context->get_io_context(), std::move(task));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Runs `task` once `delay` has passed (a room with no further news would otherwise keep a last
// word unsaid for good), with false when a stop ends the wait first. False, `task` never run,
// when there is no event loop or a stop has begun.
bool retry_later_on_loop(std::function<void(bool fired)> task, std::chrono::milliseconds delay)
{
    const auto owner = global_entity;
    return owner && arm_retry(owner->find<context_component>(), std::move(task), delay);
}

// The line of a read that failed, counted with the database's own lines of it.
void log_unread(const std::string& why, const std::string& then)
{
    const bounded_lines bounded(presence_queue::unread_kind);
    log_format(log_level::error, "Voice presence waits, its audience unread (%s); %s", why, then);
}

} // namespace

presence_queue::presence_queue() : state_(std::make_shared<state>()) {}

void presence_queue::enqueue(state& queue, news piece)
{
    const auto user_id = piece.user_id;
    if (const auto older = queue.of_user.find(user_id); older != queue.of_user.end()) {
        queue.queued.erase(older->second);
        queue.of_user.erase(older);
    }
    queue.queued.push_back(std::move(piece));
    queue.of_user.emplace(user_id, std::prev(queue.queued.end()));
}

void presence_queue::tell(std::vector<news> pieces)
{
    {
        const std::lock_guard held(state_->mutex);
        for (auto& piece : pieces)
            if (piece.notify && piece.holds())
                enqueue(*state_, std::move(piece));
    }
    resume(state_);
}

bool presence_queue::read_ahead(const std::function<void()>& read) const
{
    {
        const std::lock_guard held(state_->mutex);
        if (state_->failing)
            return false;
    }
    std::string why;
    try {
        if (read_bounded(read, why))
            return true;
    } catch (const std::exception& e) {
        // A fault of ours, no outage: written whole, and the room's reads go on as before; this
        // news reads its audience again as it goes.
        log_exception(log_level::error, e);
        return false;
    }
    {
        const std::lock_guard held(state_->mutex);
        state_->failing = true;
    }
    log_unread(why, "read again as it goes");
    return false;
}

bool presence_queue::read_bounded(const std::function<void()>& read, std::string& why)
{
    const bounded_lines bounded(unread_kind);
    try {
        read();
        return true;
    } catch (const sql_exception& e) {
        why = e.what();
        return false;
    }
}

std::size_t presence_queue::waiting() const
{
    const std::lock_guard held(state_->mutex);
    return state_->queued.size();
}

bool presence_queue::idle() const
{
    const std::lock_guard held(state_->mutex);
    return state_->queued.empty() && !state_->sending && !state_->retrying;
}

void presence_queue::send(const std::shared_ptr<state>& queue)
{
    for (;;) {
        std::vector<news> batch;
        {
            const std::lock_guard held(queue->mutex);
            while (!queue->queued.empty() && batch.size() < batch_limit) {
                auto& first = queue->queued.front();
                queue->of_user.erase(first.user_id);
                batch.push_back(std::move(first));
                queue->queued.pop_front();
            }
            if (batch.empty()) {
                queue->sending = false;
                return;
            }
        }
        // One audience for the batch: the devices its newest piece gathered, read again only
        // once a loss of sight of the channel was told since.
        std::shared_ptr<const connected_audience> devices;
        std::uint64_t devices_at = 0;
        for (auto it = batch.rbegin(); it != batch.rend() && !devices; ++it) {
            devices = it->devices;
            devices_at = it->read_at;
        }
        std::size_t sent = 0;
        bool unread = false;
        std::string why;
        for (; sent < batch.size() && !unread; ++sent) {
            auto& piece = batch[sent];
            try {
                send_hook.run(*piece.notify);
                // Asked under the channel's sight lock, as a loss is told under it: a piece that
                // held before a loss of its room was told is sent before that notice.
                const sight_read_lock reading(piece.channel_id);
                // Overtaken since it was queued (the change that did it is told after), or its
                // room removed (whose notice tells its end).
                if (!piece.holds())
                    continue;
                const auto now = sight_losses(piece.channel_id);
                if (!devices || devices_at != now) {
                    unread = !read_bounded(
                        [&] {
                            read_hook.run(*piece.notify);
                            devices = piece.read_again ? piece.read_again() : nullptr;
                        },
                        why);
                    if (unread)
                        break;
                    devices_at = now;
                }
                seal_hook.run(*piece.notify);
                if (devices)
                    devices->deliver(piece.notify, false);
            } catch (const std::exception& e) {
                // The rest still goes: whoever queues next finds nobody sending otherwise.
                log_exception(log_level::error, e);
            }
        }
        std::chrono::milliseconds wait{};
        {
            const std::lock_guard held(queue->mutex);
            if (unread) {
                // Not dropped: each user's last word waits, in its place, for a retry or the
                // room's next news, unless a newer one is queued already.
                for (auto it = batch.rbegin(); it != batch.rend() - static_cast<std::ptrdiff_t>(sent); ++it) {
                    if (queue->of_user.contains(it->user_id))
                        continue;
                    const auto user_id = it->user_id;
                    queue->queued.push_front(std::move(*it));
                    queue->of_user.emplace(user_id, queue->queued.begin());
                }
                // The retry is taken with the sending (no retry waits while one sends), so that
                // no news in between reads before it.
                queue->sending = false;
                queue->failing = true;
                queue->retrying = true;
                wait = queue->next_wait;
                queue->next_wait = std::min(2 * wait, last_retry);
            } else {
                // An audience was had: the database answers again.
                if (devices) {
                    queue->failing = false;
                    queue->next_wait = first_retry;
                }
                if (queue->queued.empty()) {
                    queue->sending = false;
                    return;
                }
            }
        }
        if (unread) {
            retry_later(queue, why, wait);
            return;
        }
        if (run_later([queue] { send(queue); }))
            return;
    }
}

void presence_queue::retry_later(const std::shared_ptr<state>& queue, const std::string& why,
                                 std::chrono::milliseconds wait)
{
    const auto retry = [queue](bool fired) {
        {
            const std::lock_guard held(queue->mutex);
            queue->retrying = false;
        }
        // Ended by a stop: what waits goes with the room's next news, if any comes.
        if (fired)
            resume(queue);
    };
    const bool armed = retry_later_on_loop(retry, wait);
    if (!armed) {
        const std::lock_guard held(queue->mutex);
        queue->retrying = false;
    }
    log_unread(why, armed ? "tried again in " + std::to_string(wait.count()) + " ms"
                          : std::string("told with the room's next news"));
}

void presence_queue::resume(const std::shared_ptr<state>& queue)
{
    {
        const std::lock_guard held(queue->mutex);
        // Nothing waits, another sender has it (this one's news goes in its batches), or a
        // retry waits (it sends this news too).
        if (queue->sending || queue->retrying || queue->queued.empty())
            return;
        queue->sending = true;
    }
    send(queue);
}

void set_presence_send_hook(std::function<void(const data_notify&)> hook)
{
    send_hook.set(std::move(hook));
}

void set_presence_seal_hook(std::function<void(const data_notify&)> hook)
{
    seal_hook.set(std::move(hook));
}

void set_presence_read_hook(std::function<void(const data_notify&)> hook)
{
    read_hook.set(std::move(hook));
}

} // namespace tav
