// What a change of access takes from connected users, ended at once rather than when the
// sweep finds them silent: the console's reload of the admin and ban sets, a listing or
// unlisting of a user hash, a handshake's late look at the sets. Every voice record whose
// client the server no longer serves ends (leave_voice_of_shut_out): a client now banned (the
// user's other clients keep theirs), or every client of a user it no longer admits (a private
// server without its whitelisting, a blacklisted user). A demoted administrator without the
// voice bit leaves every voice session, and no longer sees the secret channels its rows do
// not open: it hears of their removal and leaves the voice of their rooms. Each room's users
// hear of each leave. Runs in one task of the event loop; what needs no channel read ends
// first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tav {

class entity;

// `demoted`: the connected users whose admin flag the change cleared. Posts and returns.
void follow_access_reload(std::vector<std::shared_ptr<entity>> demoted);
// Runs, when set, before the channels a demotion hides are read for each demoted user, on the
// fan-out task's thread: lets a test make that read fail. An empty hook removes it. Any thread.
void set_hidden_channels_read_hook(std::function<void(std::uint64_t user_id)> hook);

} // namespace tav
