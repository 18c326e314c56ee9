// The end of the voice of participants whom a change took the right to talk from: the voice
// bit, held as user_has_permission holds it (one of the user's roles, or role 1), or the
// admin flag that stands in for it. Their records end in every loaded room, as their own
// leaves would end them, and each room's users hear of each leave. For the role changes and
// the demotion that can take that right; called in their fan-out task, after the change.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tav {

// Of the participants `concerned` picks (by user id; called under a session map's read lock,
// so it must take no lock of that map), those who no longer hold the right leave every voice
// session. Their right is asked on a lease of its own, with no lock held, once per user:
// the cost follows who is in a voice session, not who held what the change took.
std::vector<notice> leave_voice_without_right(const std::function<bool(std::uint64_t user_id)>& concerned);
// The same as a follow-up of its own, asked in the fan-out task: a read of the right that fails
// is tried again as a loss's (notice::unread) while what follows it goes on, so the losses of
// sight after it are not dropped with it. Unread after its tries, every participant `concerned`
// picks may have lost the right: each leaves every voice session, administrators aside.
notice voice_right_notice(std::function<bool(std::uint64_t user_id)> concerned);
// Runs, when set, before each participant's right is read, on the fan-out task's thread: lets a
// test fail the read. An empty hook removes it. Any thread.
void set_voice_right_read_hook(std::function<void(std::uint64_t user_id)> hook);

} // namespace tav
