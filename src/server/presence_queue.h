// The voice presence news of one room (joins and leaves), sent in the order in which they were
// checked against the session. Each piece of news comes with the devices it goes to; under
// the lock it is only checked (is it still true of the session?) and queued, so the lock is
// held for a check and a move, never for work that grows with the users or the devices. The
// thread that finds nobody sending then seals and sends what is queued, one piece after
// another, outside the lock, and the UDP writer, which sends in the order of its calls, keeps
// that order. A piece is sealed only as it goes, so a change that tells many at once (a
// room's removal, a voice right taken from many) holds one piece's datagrams at a time, not
// those of every piece for every device. Any thread; a check runs under the lock and may
// take the session map's lock, never this one.
#pragma once

#include "server/connected_audience.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tav {

class data_notify;

class presence_queue
{
public:
    // One piece of news: whether it still holds, asked under the lock; the notify, and the
    // devices it goes to, shared by the pieces of one change; the count of losses of sight
    // told (sight_losses) before their sight was read, and how to read it again.
    struct news
    {
        std::function<bool()> holds;
        std::shared_ptr<data_notify> notify;
        std::shared_ptr<const connected_audience> devices;
        std::uint64_t read_at = 0;
        std::function<std::shared_ptr<const connected_audience>()> read_again;
    };

    // Checks each piece in turn under one taking of the lock and queues those that hold, in
    // that order; then sends the queue, unless another thread is sending it already (which
    // then sends these too). A piece that no longer holds is dropped: a later change of the
    // session is told after it, or was told already. A piece whose sight was read before a
    // loss of sight told since reads it again as it goes, so that a device that lost sight of
    // the room meanwhile (and was told) hears nothing more of it.
    void tell(std::vector<news> pieces);

private:
    std::mutex mutex_;
    std::deque<news> queued_; // guarded by mutex_
    bool sending_ = false;    // guarded by mutex_
};

// Runs, when set, in the sending thread as it takes each piece from the queue, before the
// piece is sealed: lets a test act between two pieces of news. An empty hook removes it. Any
// thread.
void set_presence_send_hook(std::function<void(const data_notify&)> hook);

} // namespace tav
