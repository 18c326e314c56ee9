#include "server/presence_queue.h"

#include "core/context_component.h"
#include "core/global_entity.h"
#include "core/log.h"
#include "core/test_hook.h"
#include "message/data_notify.h"
#include "server/sight_losses.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>

#include <exception>
#include <utility>

namespace tav {

namespace {

test_hook<const data_notify&> send_hook;
test_hook<const data_notify&> seal_hook;
test_hook<const data_notify&> read_hook;

// Hands `task` to the event loop, at once or once `delay` has passed: the rest of a batch, or
// a retry once an audience could not be read (a room with no further news would otherwise keep
// a last word unsaid for good). False when there is no event loop (a test without one): the
// caller sends on, or the next news sends it.
template <class Task>
bool run_later(Task task, std::chrono::milliseconds delay = {})
{
    const auto owner = global_entity;
    if (!owner)
        return false;
    try {
        auto& loop = find_io_context(owner);
        if (delay.count() == 0) {
            boost::asio::post(loop, std::move(task));
            return true;
        }
        auto timer = std::make_shared<boost::asio::steady_timer>(loop, delay);
        timer->async_wait([timer, task = std::move(task)](const boost::system::error_code& error) {
            if (!error)
                task();
        });
        return true;
    } catch (const std::exception&) {
        return false;
    }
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

std::size_t presence_queue::waiting() const
{
    const std::lock_guard held(state_->mutex);
    return state_->queued.size();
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
                    try {
                        read_hook.run(*piece.notify);
                        devices = piece.read_again ? piece.read_again() : nullptr;
                        devices_at = now;
                    } catch (const std::exception& e) {
                        log_exception(log_level::error, e);
                        unread = true;
                        break;
                    }
                }
                seal_hook.run(*piece.notify);
                if (devices)
                    devices->deliver(piece.notify, false);
            } catch (const std::exception& e) {
                // The rest still goes: whoever queues next finds nobody sending otherwise.
                log_exception(log_level::error, e);
            }
        }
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
                queue->sending = false;
            } else if (queue->queued.empty()) {
                queue->sending = false;
                return;
            }
        }
        if (unread) {
            run_later([queue] { resume(queue); }, std::chrono::milliseconds(250));
            return;
        }
        if (run_later([queue] { send(queue); }))
            return;
    }
}

void presence_queue::resume(const std::shared_ptr<state>& queue)
{
    {
        const std::lock_guard held(queue->mutex);
        // Nothing waits, or another sender has it: this one's news goes in its batches.
        if (queue->sending || queue->queued.empty())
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
