#include "server/sight_losses.h"

#include "message/data_notify.h"

#include <atomic>

namespace tav {

namespace {

std::atomic<std::uint64_t> count{0};

} // namespace

void count_sight_loss(const data_notify& told)
{
    if (told.is_type(data_type::remove) && (told.is_area(data_area::channel) || told.is_area(data_area::room)))
        count.fetch_add(1, std::memory_order_acq_rel);
}

std::uint64_t sight_losses()
{
    return count.load(std::memory_order_acquire);
}

} // namespace tav
