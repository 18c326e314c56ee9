// The losses of sight told since start-up, counted per channel where they are told: each told
// removal of a channel or a room, which every path that takes sight of one tells (a channel
// made secret, a member removed, a role revoked or removed, a demotion, the removal itself).
// News that waits after its audience was read (a room's presence queue) reads the audience
// again only when the count of its own channel moved meanwhile, so the removals of unrelated
// channels' rooms make no waiting piece read again. Channels share counts and locks by stripe:
// a loss in a channel of the same stripe costs a needless read, never a missed one. A loss
// told with no channel counts for every channel.
//
// Once a device is sent the notice of a loss, it hears nothing older of the channel: the
// notice is counted and handed to the UDP writer (which sends in the order of its calls) under
// the channel's lock held exclusively, and waiting news checks the count, reads again if it
// moved, and is handed to the writer under the same lock shared. A waiting loss keeps newer
// readers out, so a busy room cannot starve it. Neither section takes this lock again nor
// waits on the server strand. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace tav {

class data_notify;

// Whether the notify tells a loss of sight: a removal of a channel or a room.
bool tells_sight_loss(const data_notify& told);
// Counts the loss the notify tells and runs `send`, which hands its datagrams to the UDP
// writer, under the lock of the notify's channel held exclusively (every channel's, in stripe
// order, for a loss with no channel). Only `send` when the notify tells no loss.
void tell_sight_loss(const data_notify& told, const std::function<void()>& send);
// The same for a loss whose audience is read by `read` before the lock is taken, so that the
// channel's news waits for the send alone; when a loss touching the channel was counted between
// that read and the lock, `read` runs again under the lock. A `read` that throws must leave what
// it settled before: when the read again fails, its failure is logged (bounded as a fan-out's)
// and the first read's audience is sent. `read` alone and then `send` when the notify tells no
// loss.
void tell_sight_loss(const data_notify& told, const std::function<void()>& read, const std::function<void()>& send);

// Runs `read_and_send`, which reads who may see the notify's news and hands its datagrams to
// the UDP writer, under the lock of the notify's channel held shared: a device told of a loss
// of the channel hears none of its news read before the loss. Only runs it when the notify
// tells a loss (sent under the lock held exclusively already) or names no channel.
void read_sight_news(const data_notify& told, const std::function<void()>& read_and_send);

// The count of losses told that touch the channel.
std::uint64_t sight_losses(std::uint64_t channel_id);

// The channel's lock held shared while it lives: a loss of the channel is not told meanwhile.
class sight_read_lock
{
public:
    explicit sight_read_lock(std::uint64_t channel_id);
    ~sight_read_lock();
    sight_read_lock(const sight_read_lock&) = delete;
    sight_read_lock& operator=(const sight_read_lock&) = delete;

private:
    std::size_t stripe_;
};

// Runs, when set, as a loss is about to be told, before its channel's lock is taken: lets a test
// know that the loss waits for news being sent. An empty hook removes it. Any thread.
void set_sight_loss_hook(std::function<void(const data_notify&)> hook);

} // namespace tav
