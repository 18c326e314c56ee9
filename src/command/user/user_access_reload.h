// What the console's reload of the admin and ban sets takes from connected users, ended at
// once rather than when the sweep finds them silent. A voice record that a client now banned
// joined with ends (the user's other clients keep theirs); a user whom the server no longer
// admits once demoted (a private server without its whitelisting, or a blacklisted user)
// leaves every voice session; a demoted administrator no longer sees the secret channels its
// rows do not open: it hears of their removal and leaves the voice of their rooms, and
// without the voice bit it leaves every voice session. Each room's users hear of each leave.
// Runs in one task of the event loop.
#pragma once

#include <memory>
#include <vector>

namespace tav {

class entity;

// `demoted`: the connected users whose admin flag the reload cleared. Posts and returns.
void follow_access_reload(std::vector<std::shared_ptr<entity>> demoted);

} // namespace tav
