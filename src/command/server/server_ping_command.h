// The ping: a device collects the notifications stored for it that are newer than the
// request's `since` (the older ones are dropped from its ring), says where it can be
// reached and stamps its activity. The device entity is made on the device's first ping.
// Over TCP it answers on the connection and clears the device's UDP endpoint (stored
// notifications are then collected by ping only); over UDP it records the sender as the
// endpoint and returns the response for the UDP machine to send. No database access.
#pragma once

#include "command/command_frame.h"
#include "server/command_component.h"

#include <memory>

namespace tav {

class server_ping_request;
class server_ping_response;

class server_ping_command final
    : public command_frame<server_ping_command, server_ping_request, server_ping_response>
{
public:
    static constexpr command_settings settings{};

    // Over TCP: collects the ring and clears the device's endpoint.
    void read(context& call) const;
    // Lets its exceptions through to the UDP machine.
    std::shared_ptr<server_ping_response> execute_udp(const std::shared_ptr<entity>& user,
                                                      const std::shared_ptr<pqc_socket>& connection,
                                                      const udp_endpoint& sender,
                                                      const std::shared_ptr<server_ping_request>& request);
};

} // namespace tav
