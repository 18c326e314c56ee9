// Orders a device's arrival against a change that fixes who may lose sight by a walk of the
// connected. Such a change (on a strand, inside its transaction) closes the gate before the
// walk and opens it once it is committed or rolled back: a device that arrived before the walk
// was walked, and one that arrives after it joins only once the change is committed, so that
// nothing it reads then still holds what the change took. The change's thread holds the gate;
// a device's arrival waits only while one is in flight, which costs it the change's commit.
#pragma once

#include <cstddef>
#include <shared_mutex>

namespace tav {

class arrival_gate
{
public:
    // Closes the gate for the calling thread's change; nothing when it holds it already. Never
    // called while the thread holds an arrival.
    static void close();
    // Opens the gate if the calling thread closed it: after the change's commit or rollback.
    static void open();
    // Held while a device enters the maps of the connected; waits while a change holds the gate.
    static std::shared_lock<std::shared_mutex> arriving();
    // How many arrivals wait for the gate now.
    static std::size_t waiting();
};

} // namespace tav
