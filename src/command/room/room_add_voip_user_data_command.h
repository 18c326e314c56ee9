// The voice relay over UDP: a participant's packet, sealed once with the room's voice key,
// goes to every participant whose endpoint is known (the sender only when it asks for the
// echo). Never answered. Dropped without a word: a room that is not loaded (a room with
// participants is), a sender that is not a participant, a packet stamped before the sender's
// join (voice of an earlier session, which the unchanged session key still authenticates),
// a moderator-muted sender with audio (an empty packet still goes, marked), no room key.
// Each packet keeps its sender alive; the sender's endpoint moves to the packet's source
// only for a packet of the session whose connection joined (the one that holds the record)
// newer than every one taken since that join, so an older packet replayed from elsewhere,
// or one of the user's other sessions, is relayed but diverts nothing. Only the map's read
// lock is taken, so a room's relays run side by side. No database access.
#pragma once

#include "server/command_component.h"

#include <memory>

namespace tav {

class data;
class entity;
class room_add_voip_user_data_request;

class room_add_voip_user_data_command final
{
public:
    using request_type = room_add_voip_user_data_request;

    // Lets its exceptions through to the UDP machine; answers null.
    std::shared_ptr<data> execute_udp(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& connection,
                                      const udp_endpoint& sender,
                                      const std::shared_ptr<room_add_voip_user_data_request>& request) const;
};

} // namespace tav
