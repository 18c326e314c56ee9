// Whether the server serves a user's requests and datagrams now, from the flags its handshake
// and the access list commands keep: an administrator and a whitelisted user always (a
// whitelisted user even when blacklisted too); on a private server nobody else; on a public
// one any user not blacklisted. Read on any thread; the flags and the server's privacy are
// atomic. Nothing throws.
#pragma once

#include <cstdint>

namespace tav {

class config_component;
class user_ban_set_component;
class user_component;

// A missing configuration counts as a public server.
bool user_admitted(const user_component& user, const config_component* config);

// Whether the user's client with that global id is refused: the ban set names it and the
// user is neither whitelisted nor an administrator (whom a ban spares). Takes the ban set's
// read lock only when the rest does not already decide; a missing set bans nobody.
bool client_banned(const user_component& user, std::uint32_t global_id, const user_ban_set_component* banned);

// Whether the server serves that client of the user now, by the request loop's two tests:
// the user is admitted and the client is not banned for it. A ban refuses one client's
// messages, never the user's other clients.
bool client_served(const user_component& user, std::uint32_t global_id, const config_component* config,
                   const user_ban_set_component* banned);

} // namespace tav
