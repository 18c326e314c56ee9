// One participant of a room's voice conversation: the user entity it joined with, where
// relayed voice for it goes (the sender of its latest voice packet), when it was last heard
// and its mute flag. Held by shared pointer in the room's voice session map. The endpoint,
// the time and the flags may be read and written from any worker thread (the relay replaces
// the endpoint under the map's read lock): the endpoint is guarded, the others are atomic.
// The entity pointer is set at construction; clear is for a session no other thread reaches.
#pragma once

#include "server/guarded_endpoint.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tav {

class entity;

class room_voip_session
{
public:
    static constexpr std::uint32_t bit_muted = 0x1;

    // No entity, no endpoint; heard now.
    room_voip_session();
    explicit room_voip_session(const std::shared_ptr<tav::entity>& participant);
    room_voip_session(const std::shared_ptr<tav::entity>& participant, const guarded_endpoint::endpoint_type& endpoint);

    // Flags to 0, endpoint emptied, time unset, entity dropped.
    void clear();
    // Heard now: every relayed voice packet calls it.
    void update();

    bool valid() const { return entity != nullptr; }
    bool invalid() const { return !valid(); }
    // Only participants whose packets have arrived receive relayed voice.
    bool has_endpoint() const { return endpoint.has_port(); }

    // Takes a voice packet's sequence from `sender`: the endpoint moves there only for a packet
    // newer (serial-number order over u32) than every one taken since the join, so a packet
    // replayed from elsewhere cannot divert the participant's voice. True for the newest packet.
    bool hear(std::uint32_t sequence, const guarded_endpoint::endpoint_type& sender);

    bool is_muted() const { return (flags.load() & bit_muted) != 0; }
    // One atomic step; the other bits stay.
    void set_muted(bool muted);

    // Nanoseconds since the Unix epoch of the latest packet or the join; 0 = unset.
    std::int64_t get_last_active() const { return last_active.load(std::memory_order_relaxed); }

    std::shared_ptr<tav::entity> entity;
    guarded_endpoint endpoint;
    std::atomic<std::int64_t> last_active{0};
    std::atomic<std::uint32_t> flags{0};

private:
    std::mutex order_mutex_;
    bool heard_ = false;        // guarded by order_mutex_
    std::uint32_t newest_ = 0;  // guarded by order_mutex_
};

} // namespace tav
