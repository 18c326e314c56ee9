// How many changes were committed to the database since start-up. Any of them may have
// narrowed who sees what (a channel made secret, a member removed, a role's bit cleared), so
// news that waits after its audience was read (a room's presence queue) reads the audience
// again when the count moved meanwhile. Any thread.
#pragma once

#include <cstdint>

namespace tav {

// Counts one change, after its commit and before its news or its losses are told.
void count_committed_change();
std::uint64_t committed_changes();

} // namespace tav
