// A wait before work is tried again (a read or a write the database could not do now), which a
// stop ends at once: the loop would otherwise run on until the timer fired and hold the stop up
// for as long as the work keeps failing.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tav {

class context_component;

// Runs `task` on the context's event loop once `delay` has passed, with true; with false when a
// stop ends the wait first. False, `task` never run, when a stop has begun or the timer cannot
// be armed. Any thread.
bool arm_retry(const std::shared_ptr<context_component>& context, std::function<void(bool fired)> task,
               std::chrono::milliseconds delay);

} // namespace tav
