// The ping: a device collects the notifications stored for it that are newer than the
// request's `since` (the older ones are dropped from its ring), says where it can be
// reached and stamps its activity. The device entity is made on the device's first ping.
// Over TCP it answers on the connection and clears the device's UDP endpoint (stored
// notifications are then collected by ping only); over UDP it records the sender as the
// endpoint and returns the response for the UDP machine to send. No database access.
#pragma once

#include "command/server/server_command.h"
#include "server/command_component.h"

#include <memory>

namespace tav {

class server_ping_request;
class server_ping_response;

class server_ping_command final : public server_command
{
public:
    using request_type = server_ping_request;
    static constexpr const char* name = "server_ping_command";

    // A failure answers status 2 (logged).
    void execute(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& socket,
                 const std::shared_ptr<server_ping_request>& request);
    // Lets its exceptions through to the UDP machine.
    std::shared_ptr<server_ping_response> execute_udp(const std::shared_ptr<entity>& user, const udp_endpoint& sender,
                                                      const std::shared_ptr<server_ping_request>& request);
};

} // namespace tav
