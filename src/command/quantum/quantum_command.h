// What every quantum command shares beside the frame: the role permission that lets a caller
// take part in quanta at all, the keep-alive every command runs first, and the notice that
// tells a quantum's members. Free functions the commands call from `check` and `notify`;
// any thread, on the call's own lease.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <memory>

namespace tav {

class command_call;
class data_notify;

// A quantum text may exceed the caller's `message_size` by this much (its framing).
inline constexpr std::uint64_t quantum_text_slack_bytes = 28;

// Creates the quantum or refreshes its `modified`, so that any use keeps it from the expiry
// sweep; refuses with 8 when no row comes back. Runs after the permission, before the
// command's own checks.
verdict keep_quantum_alive(command_call& call, std::uint64_t quantum_id);
// Every member of the quantum, read in the fan-out task (after the change committed).
notice quantum_members(std::shared_ptr<data_notify> notify, std::uint64_t quantum_id);

} // namespace tav
