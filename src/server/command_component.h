// The dispatchers' interface: how the machines hand a received request to the command that
// serves it, and what the server layer asks of the commands' own state (voice sessions). The
// owner entity holds the one implementation under this class's type key; the machines know
// only this interface, so the server layer does not see the commands.
// Both operations run on the worker thread that received the request and keep no state.
#pragma once

#include "core/component.h"
#include "net/net_fwd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace boost::asio::ip {
class udp;
}

namespace tav {

class data;
class entity;

using udp_endpoint = boost::asio::ip::basic_endpoint<boost::asio::ip::udp>;

class command_component : public component
{
public:
    using component::component;

    // One request of an authenticated TCP session. True when a command took it: the command
    // answers on the socket and resumes its reading. False when nothing routes it (logged
    // here when no table names it): nobody answers, so the caller ends the connection. Lets
    // a command's exception through to the request loop.
    virtual bool execute_tcp(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& socket,
                             const std::shared_ptr<data>& request) = 0;
    // One decrypted datagram of the session whose TCP connection is `connection`: the reply
    // to send back to the sender, or null for none.
    virtual std::shared_ptr<data> execute_udp(const std::shared_ptr<entity>& user,
                                              const std::shared_ptr<pqc_socket>& connection,
                                              const udp_endpoint& sender, const std::shared_ptr<data>& request) = 0;
    // The console reloaded the admin and ban sets, or a handshake's second look at the access
    // sets narrowed what a user's connections were served by; `demoted` are the connected users
    // whose admin flag that cleared. Ends at once what it took from connected users (their
    // voice where they are no longer served, or no longer see the room) and tells them and the
    // rooms, from a task of its own. Called on the console's thread or a handshake's; by
    // default nothing.
    virtual void access_reloaded(std::vector<std::shared_ptr<entity>> /*demoted*/) {}
    // The sweep's step for voice: participants silent for `idle` at `now` (system-clock
    // nanoseconds) leave every loaded room's session as every voice leave does, and the rooms
    // are told. Answers how many left. Called on the TCP machine's strand; by default nothing.
    virtual std::size_t sweep_voice(std::int64_t /*now*/, std::chrono::nanoseconds /*idle*/) { return 0; }
};

} // namespace tav
