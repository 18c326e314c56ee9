/*
 * One process-wide shared mutex is the gate: a change locks it exclusively, arrivals share it.
 */
#include "server/arrival_gate.h"

#include <atomic>

namespace tav {

namespace {

std::shared_mutex gate;
std::atomic<std::size_t> waiting_arrivals{0};
// Per thread, since std::shared_mutex must be unlocked by its locking thread and never relocked by
// it.
thread_local bool closed_here = false;

} // namespace

void arrival_gate::close()
{
    if (closed_here)
        return;
    gate.lock();
    closed_here = true;
}

void arrival_gate::open()
{
    if (!closed_here)
        return;
    closed_here = false;
    gate.unlock();
}

std::shared_lock<std::shared_mutex> arrival_gate::arriving()
{
    // Tried first, so an arrival let in at once is never counted as waiting.
    std::shared_lock arrival(gate, std::try_to_lock);
    if (arrival.owns_lock())
        return arrival;
    ++waiting_arrivals;
    arrival.lock();
    --waiting_arrivals;
    return arrival;
}

std::size_t arrival_gate::waiting()
{
    return waiting_arrivals.load();
}

} // namespace tav
