// Whether the server serves a user's requests and datagrams now, from the flags its handshake
// and the access list commands keep: an administrator always; on a private server only a
// whitelisted user; on a public one any user not blacklisted. Read on any thread; the flags
// and the server's privacy are atomic. Nothing throws.
#pragma once

namespace tav {

class config_component;
class user_component;

// A missing configuration counts as a public server.
bool user_admitted(const user_component& user, const config_component* config);

} // namespace tav
