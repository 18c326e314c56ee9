/*
 * Tracks one voice participant: who joined, over which connection, and where its voice is sent.
 * hear is the gate for incoming packets: it checks the connection, then the sequence, and only
 * then moves the endpoint. The sequence state has its own mutex, while the time and flags are
 * atomic.
 */
#include "server/room_voip_session.h"

#include "core/clock.h"
#include "core/entity.h"
#include "core/set_bits.h"

namespace tav {

room_voip_session::room_voip_session() : last_active(system_nanoseconds()) {}

room_voip_session::room_voip_session(const std::shared_ptr<tav::entity>& participant, std::uint64_t joined_ms,
                                     const std::shared_ptr<pqc_socket>& connection, std::uint32_t client)
    : entity(participant), connection(connection), client(client), joined_ms(joined_ms),
      last_active(system_nanoseconds())
{
}

room_voip_session::room_voip_session(const std::shared_ptr<tav::entity>& participant,
                                     const guarded_endpoint::endpoint_type& sender)
    : entity(participant), endpoint(sender), last_active(system_nanoseconds())
{
}

room_voip_session::room_voip_session(const std::shared_ptr<tav::entity>& participant, const room_voip_session& earlier,
                                     std::uint32_t client)
    : entity(participant), connection(earlier.connection), client(client), joined_ms(earlier.joined_ms),
      endpoint(earlier.endpoint.get()), last_active(system_nanoseconds())
{
    // Locks the earlier record's mutex, not this one's: nobody else can reach the new record yet.
    std::lock_guard lock(earlier.order_mutex_);
    heard_ = earlier.heard_;
    newest_ = earlier.newest_;
}

void room_voip_session::clear()
{
    flags.exchange(0);
    endpoint.reset();
    last_active.store(0, std::memory_order_relaxed);
    entity.reset();
    connection.reset();
    client = 0;
    std::lock_guard lock(order_mutex_);
    heard_ = false;
    newest_ = 0;
}

void room_voip_session::update()
{
    last_active.store(system_nanoseconds(), std::memory_order_relaxed);
}

bool room_voip_session::held_by(const std::shared_ptr<pqc_socket>& other) const
{
    // A live connection is the only one at its address; an expired one matches nothing.
    const auto holder = connection.lock();
    // The null test matters: without it, an expired connection would equal a null argument and
    // count as the holder.
    return holder && holder == other;
}

bool room_voip_session::hear(std::uint32_t sequence, const guarded_endpoint::endpoint_type& sender,
                             const std::shared_ptr<pqc_socket>& from)
{
    if (!held_by(from))
        return false;
    // With newest_ at 0xFFFFFFFF, sequence 1 gives a difference of 2 and is accepted across the
    // wrap; the same packet again gives 0 and is refused.
    std::lock_guard lock(order_mutex_);
    // Newer in serial-number order: ahead by less than half the counter's range.
    if (heard_ && static_cast<std::int32_t>(sequence - newest_) <= 0)
        return false;
    heard_ = true;
    newest_ = sequence;
    // Moved while the order mutex is still held, so of two packets handled at once the older
    // cannot overwrite the newer one's endpoint.
    endpoint.update(sender);
    return true;
}

void room_voip_session::set_muted(bool muted)
{
    set_bits(flags, bit_muted, muted);
}

} // namespace tav
