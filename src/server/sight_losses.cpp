#include "server/sight_losses.h"

#include "core/test_hook.h"
#include "db/sql_failure_log.h"
#include "message/channel/channel_notify.h"
#include "message/data_notify.h"
#include "message/room/room_notify.h"
#include "server/notify.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <shared_mutex>

namespace tav {

namespace {

constexpr std::size_t stripes = 256;

struct stripe
{
    // Taken by a loss before it waits for the lock, and for a moment by each reader: a loss
    // waiting keeps new readers out, whatever the shared mutex prefers.
    std::mutex turnstile;
    std::shared_mutex lock;
    std::atomic<std::uint64_t> count{0};
};

std::array<stripe, stripes> table;
// Losses with no channel: they touch every channel.
std::atomic<std::uint64_t> everywhere{0};

test_hook<const data_notify&> loss_hook;

std::size_t stripe_of(std::uint64_t channel_id)
{
    return static_cast<std::size_t>(channel_id % stripes);
}

// The channel the notify's loss touches; 0 for none named.
std::uint64_t channel_of(const data_notify& told)
{
    if (const auto* channel = dynamic_cast<const channel_notify*>(&told))
        return channel->channel_id;
    if (const auto* room = dynamic_cast<const room_notify*>(&told))
        return room->channel_id;
    return 0;
}

} // namespace

bool tells_sight_loss(const data_notify& told)
{
    return told.is_type(data_type::remove) && (told.is_area(data_area::channel) || told.is_area(data_area::room));
}

void tell_sight_loss(const data_notify& told, const std::function<void()>& send)
{
    tell_sight_loss(told, {}, send);
}

void tell_sight_loss(const data_notify& told, const std::function<void()>& read, const std::function<void()>& send)
{
    if (!tells_sight_loss(told)) {
        if (read)
            read();
        send();
        return;
    }
    const auto channel_id = channel_of(told);
    const auto read_at = sight_losses(channel_id);
    if (read)
        read();
    loss_hook.run(told);
    // Both counts only grow, so their sum moved whenever a loss touching the channel was counted.
    // A read again that fails leaves what the first one settled, which is sent: that read may
    // have taken users out of the voice, who must hear of the loss and whose leaves follow it.
    // The failure costs that one read and is logged with the fan-out's.
    const auto read_again = [&] {
        if (!read || sight_losses(channel_id) == read_at)
            return;
        try {
            read();
        } catch (const std::exception& e) {
            log_failure(e, fan_out_failures);
        }
    };
    if (channel_id != 0) {
        auto& held = table[stripe_of(channel_id)];
        const std::lock_guard turn(held.turnstile);
        const std::unique_lock sole(held.lock);
        read_again();
        held.count.fetch_add(1, std::memory_order_acq_rel);
        send();
        return;
    }
    // Every stripe in order: a reader holds one stripe at a time, so no cycle arises.
    std::array<std::unique_lock<std::shared_mutex>, stripes> sole;
    for (std::size_t i = 0; i < stripes; ++i) {
        const std::lock_guard turn(table[i].turnstile);
        sole[i] = std::unique_lock(table[i].lock);
    }
    read_again();
    everywhere.fetch_add(1, std::memory_order_acq_rel);
    send();
}

void read_sight_news(const data_notify& told, const std::function<void()>& read_and_send)
{
    const auto channel_id = tells_sight_loss(told) ? 0 : channel_of(told);
    if (channel_id == 0) {
        read_and_send();
        return;
    }
    const sight_read_lock reading(channel_id);
    read_and_send();
}

std::uint64_t sight_losses(std::uint64_t channel_id)
{
    // Both only grow, so their sum moves whenever either does.
    return table[stripe_of(channel_id)].count.load(std::memory_order_acquire) +
           everywhere.load(std::memory_order_acquire);
}

sight_read_lock::sight_read_lock(std::uint64_t channel_id) : stripe_(stripe_of(channel_id))
{
    auto& held = table[stripe_];
    {
        const std::lock_guard turn(held.turnstile);
    }
    held.lock.lock_shared();
}

sight_read_lock::~sight_read_lock()
{
    table[stripe_].lock.unlock_shared();
}

void set_sight_loss_hook(std::function<void(const data_notify&)> hook)
{
    loss_hook.set(std::move(hook));
}

} // namespace tav
