// The steps of the periodic sweep that the TCP machine runs: forget sessions and devices
// that have been silent for the idle limit, and end quantum conversations nobody refreshed.
// (Silent voice participants leave as every voice leave does: command_component::sweep_voice.)
// Each step takes one container's lock at a time: it copies under the read lock, judges
// outside it and erases under short write locks, so the maps stay readable for the request
// paths. Lock failures throw std::system_error; the database step throws sql_exception.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tav {

class entity;

// The activity limit: an entry is idle when its time is set (not 0) and at least this old.
inline constexpr std::chrono::nanoseconds default_idle_nanoseconds = std::chrono::seconds(60);
// A quantum conversation, or one member of it, expires when its `modified` is older than this.
inline constexpr std::chrono::minutes quantum_expiry_minutes{1};

// `stamp` and `now` in system-clock nanoseconds since the epoch.
bool is_idle(std::int64_t stamp, std::int64_t now, std::chrono::nanoseconds idle_nanoseconds);

// Each answers how many entries it dropped; `now` in system-clock nanoseconds.
// Session-map entries whose activity time is idle, except a session with a transfer in
// progress (the content store's count) or one whose transfer the pass before found: either is
// marked active at `now`. Dropping the last reference to a session closes its connection.
std::size_t sweep_sessions(const std::shared_ptr<entity>& owner, std::int64_t now,
                           std::chrono::nanoseconds idle_nanoseconds);
// Device entities whose time stamp is idle: out of the owner's multimap and their user's
// device map; their keys leave the device set unless another device of that key is there.
std::size_t sweep_devices(const std::shared_ptr<entity>& owner, std::int64_t now,
                          std::chrono::nanoseconds idle_nanoseconds);

// On one leased connection, against one cut-off (`now_ms` minus the expiry age) for every
// statement: deletes the expired conversations (their texts, files and members go by
// cascade) and hands their stored files to the content store's removal (each goes later,
// off this thread, unless a row still names it); then removes stale members of
// the conversations that live on and tells the members that stay, with a stored
// quantum_remove_user_notify. Waits for no lock another connection holds: a busy
// sql_exception then ends the pass, what it did before staying done, and the next pass does
// the rest.
void expire_quanta(std::int64_t now_ms);

} // namespace tav
