// Waits out what the event loop's workers were given: a task posted to each worker holds it
// until all of them are held at once, so every task posted to the loop before has run to its
// end (a fan-out task with all it delivers, say). Not what waits its turn on a strand, nor what
// such a task posts or arms in turn. Bounded: false when the workers were not all held
// at once within the patience (a worker still busy then could take a second of the tasks, so
// the wait proves nothing). Call from a thread that is not one of the workers.
#pragma once

#include "core/context_component.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace tav::test {

inline bool hold_every_worker(context_component& context, std::chrono::seconds patience = std::chrono::seconds(60))
{
    const std::size_t workers = context.thread_size();
    // Shared with the posted tasks, which may outlive a wait that gave up.
    struct meeting
    {
        std::mutex lock;
        std::condition_variable all_in;
        std::set<std::thread::id> held;
        std::size_t left = 0;
    };
    const auto met = std::make_shared<meeting>();
    for (std::size_t i = 0; i < workers; ++i)
        boost::asio::post(context.get_io_context(), [met, workers, patience] {
            std::unique_lock held(met->lock);
            met->held.insert(std::this_thread::get_id());
            met->all_in.notify_all();
            met->all_in.wait_for(held, patience, [&] { return met->held.size() == workers; });
            ++met->left;
            met->all_in.notify_all();
        });
    std::unique_lock held(met->lock);
    return met->all_in.wait_for(held, patience * 2, [&] { return met->left == workers; }) &&
           met->held.size() == workers;
}

} // namespace tav::test
