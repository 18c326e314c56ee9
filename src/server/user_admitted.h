// Whether the server serves a user's requests and datagrams now, from the flags its handshake
// and the access list commands keep: an administrator and a whitelisted user always (a
// whitelisted user even when blacklisted too); on a private server nobody else; on a public
// one any user not blacklisted. Read on any thread; the flags and the server's privacy are
// atomic. Nothing throws.
#pragma once

#include <cstdint>
#include <memory>

namespace tav {

class config_component;
class entity;
class user_ban_set_component;
class user_component;

// A missing configuration counts as a public server.
bool user_admitted(const user_component& user, const config_component* config);

// Whether the user's client with that global id is refused: the ban set names it and the
// user is neither whitelisted nor an administrator (whom a ban spares). Takes the ban set's
// read lock only when the rest does not already decide; a missing set bans nobody.
bool client_banned(const user_component& user, std::uint32_t global_id, const user_ban_set_component* banned);

// Whether a connected device of the user entity is a client the ban set names while the user
// is neither whitelisted nor an administrator (whom a ban spares): that client's requests and
// datagrams are refused. Takes the user's device map and the ban set's locks in turn, never
// together.
bool user_has_banned_client(const std::shared_ptr<entity>& user);

// Whether the server no longer serves the user entity: it is not admitted, or a banned client
// of it is connected. False for an entity without a user component.
bool user_shut_out(const std::shared_ptr<entity>& user, const config_component* config);

} // namespace tav
