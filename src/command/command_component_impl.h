// The dispatcher: turns one received request into the call of exactly one command, by the
// header's area and then its type, through each area's dispatch table. It checks nothing
// else (the request loop has checked validity, bans and access; each command checks its
// own permissions). An area or type without a row is logged at audit level and left
// unanswered to the request loop, which ends the connection. Stateless; any worker thread
// may call it.
#pragma once

#include "server/command_component.h"

namespace tav {

class command_component_impl final : public command_component
{
public:
    using command_component::command_component;

    // Lets a command's exception through to the request loop.
    bool execute_tcp(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& socket,
                     const std::shared_ptr<data>& request) override;
    // Two rows: the room voice data and the server ping; everything else is logged and
    // answered with nothing.
    std::shared_ptr<data> execute_udp(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& connection,
                                      const udp_endpoint& sender, const std::shared_ptr<data>& request) override;
    // follow_access_reload.
    void access_reloaded(std::vector<std::shared_ptr<entity>> demoted) override;
    // leave_idle_voice.
    std::size_t sweep_voice(std::int64_t now, std::chrono::nanoseconds idle) override;
};

} // namespace tav
