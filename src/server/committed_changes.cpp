/*
 * Keeps one process-wide atomic count, raised with acquire-release order and read with acquire
 * order.
 */
#include "server/committed_changes.h"

#include <atomic>

namespace tav {

namespace {

std::atomic<std::uint64_t> count{0};

} // namespace

void count_committed_change()
{
    count.fetch_add(1, std::memory_order_acq_rel);
}

std::uint64_t committed_changes()
{
    return count.load(std::memory_order_acquire);
}

} // namespace tav
