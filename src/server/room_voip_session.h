// One participant of a room's voice conversation: the user entity it joined with, the
// connection it joined over and the client (global id) that asked for the join there, when
// it joined by that client's clock, where relayed voice for it goes (the sender of its
// newest voice packet from that connection's session), when it was last heard and its mute
// flag (a copy of the room's mute of the user). Held by shared pointer in the room's voice
// session map. The endpoint, the time and the flags may be read and written from any worker
// thread (the relay replaces the endpoint under the map's read lock, so a join's carry-over
// under the write lock sees it whole): the endpoint is guarded, the others are atomic. The
// entity, the connection, the client and the join time are set at construction; clear is for
// a session no other thread reaches.
#pragma once

#include "net/net_fwd.h"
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
    // A join over `connection` by `client` (the join request's global id): `joined_ms` is the
    // join request's timestamp (that client's clock, as every voice packet carries it; 0
    // admits any packet). Without a connection no datagram moves the endpoint.
    explicit room_voip_session(const std::shared_ptr<tav::entity>& participant, std::uint64_t joined_ms = 0,
                               const std::shared_ptr<pqc_socket>& connection = nullptr, std::uint32_t client = 0);
    room_voip_session(const std::shared_ptr<tav::entity>& participant, const guarded_endpoint::endpoint_type& endpoint);
    // A repeated join over the connection that holds `earlier`, by `client`: its connection,
    // join time, endpoint and newest sequence carry over, so neither a replayed packet nor the
    // user's own join undoes them. Call with the session map's write lock held.
    room_voip_session(const std::shared_ptr<tav::entity>& participant, const room_voip_session& earlier,
                      std::uint32_t client = 0);
    room_voip_session(const room_voip_session&) = delete;
    room_voip_session& operator=(const room_voip_session&) = delete;

    // Flags to 0, endpoint emptied, time unset, entity and connection dropped.
    void clear();
    // Heard now: every relayed voice packet calls it.
    void update();

    bool valid() const { return entity != nullptr; }
    bool invalid() const { return !valid(); }
    // Only participants whose packets have arrived receive relayed voice.
    bool has_endpoint() const { return endpoint.has_port(); }

    // A voice packet stamped before the join belongs to an earlier session of the user (its
    // sealing key outlives a leave): it is neither relayed nor taken as a sign of life.
    bool admits(std::uint64_t packet_timestamp_ms) const { return packet_timestamp_ms >= joined_ms; }

    // The record was made by a join over this live connection. Another connection of the same
    // user counts its voice sequence on its own, and may be a client that started afresh.
    bool held_by(const std::shared_ptr<pqc_socket>& connection) const;

    // Takes a voice packet's sequence from `sender`, a datagram of `connection`'s session:
    // only the connection that holds the record counts, and the endpoint moves there only for
    // a packet newer (serial-number order over u32) than every one taken since the join (a
    // repeated join over the same connection keeps the newest), so neither a packet replayed
    // from elsewhere nor one of the user's other sessions can divert the participant's voice.
    // True for the newest packet.
    bool hear(std::uint32_t sequence, const guarded_endpoint::endpoint_type& sender,
              const std::shared_ptr<pqc_socket>& connection);

    bool is_muted() const { return (flags.load() & bit_muted) != 0; }
    // One atomic step; the other bits stay.
    void set_muted(bool muted);

    // Nanoseconds since the Unix epoch of the latest packet or the join; 0 = unset.
    std::int64_t get_last_active() const { return last_active.load(std::memory_order_relaxed); }

    std::shared_ptr<tav::entity> entity;
    // Not kept alive by the record: a closed connection holds nothing.
    std::weak_ptr<pqc_socket> connection;
    // The global id of the client that joined: a ban of that client ends the record, a ban
    // of the user's other clients does not.
    std::uint32_t client = 0;
    // Milliseconds since the Unix epoch by the client's clock; set at construction only.
    std::uint64_t joined_ms = 0;
    guarded_endpoint endpoint;
    std::atomic<std::int64_t> last_active{0};
    std::atomic<std::uint32_t> flags{0};

private:
    mutable std::mutex order_mutex_;
    bool heard_ = false;        // guarded by order_mutex_
    std::uint32_t newest_ = 0;  // guarded by order_mutex_
};

} // namespace tav
