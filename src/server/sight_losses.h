// How many losses of sight were told since start-up: each told removal of a channel or a room,
// which every path that takes sight of one tells (a channel made secret, a member removed, a
// role revoked or removed, a demotion, the removal itself) after its commit. News that waits
// after its audience was read (a room's presence queue) reads the audience again when the
// count moved meanwhile; other commits leave the count, so a busy server does not make every
// piece of waiting news read its audience again. Any thread.
#pragma once

#include <cstdint>

namespace tav {

class data_notify;

// Counts the notify when it tells a removal of a channel or a room; called after the change's
// commit and before the notify is sent.
void count_sight_loss(const data_notify& told);
std::uint64_t sight_losses();

} // namespace tav
