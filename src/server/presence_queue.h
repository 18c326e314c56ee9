// The voice presence news of one room (joins and leaves), sent in the order in which they were
// checked against the session. Each piece of news comes sealed for its devices; under the
// lock it is only checked (is it still true of the session?) and queued, so the lock is held
// for a check and a move, never for work that grows with the users or the devices. The thread
// that finds nobody sending then sends what is queued, one piece after another, outside the
// lock, and the UDP writer, which sends in the order of its calls, keeps that order. Any
// thread; a check runs under the lock and may take the session map's lock, never this one.
#pragma once

#include "server/connected_audience.h"

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace tav {

class presence_queue
{
public:
    // One piece of news: whether it still holds, asked under the lock, and its datagrams.
    struct news
    {
        std::function<bool()> holds;
        std::vector<connected_audience::datagram> datagrams;
    };

    // Checks each piece in turn under one taking of the lock and queues those that hold, in
    // that order; then sends the queue, unless another thread is sending it already (which
    // then sends these too). A piece that no longer holds is dropped: a later change of the
    // session is told after it, or was told already.
    void tell(std::vector<news> pieces);

private:
    std::mutex mutex_;
    std::deque<std::vector<connected_audience::datagram>> queued_; // guarded by mutex_
    bool sending_ = false;                                          // guarded by mutex_
};

} // namespace tav
