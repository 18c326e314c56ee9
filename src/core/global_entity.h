// The one program-wide pointer to the root entity. main fills it once on the main thread
// before any worker thread exists and never resets it; code without an entity at hand
// (the log helpers, the cache purge) reaches the server-wide components through it.
#pragma once

#include <memory>

namespace tav {

class entity;

extern std::shared_ptr<entity> global_entity;

} // namespace tav
