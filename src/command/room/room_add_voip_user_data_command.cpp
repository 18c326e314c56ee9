#include "command/room/room_add_voip_user_data_command.h"

#include "command/room/room_voice.h"
#include "core/entity.h"
#include "core/global_entity.h"
#include "crypto/encrypted_packet.h"
#include "message/room/room_add_voip_user_data_request.h"
#include "message/voip_data.h"
#include "server/room_voip_component.h"
#include "server/room_voip_session.h"
#include "server/room_voip_session_map_component.h"
#include "server/server_udp_machine_component.h"
#include "server/user_component.h"

#include <vector>

namespace tav {

std::shared_ptr<data> room_add_voip_user_data_command::execute_udp(
    const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& connection, const udp_endpoint& sender,
    const std::shared_ptr<room_add_voip_user_data_request>& request) const
{
    const auto profile = user ? user->get<user_component>() : nullptr;
    const auto owner = global_entity;
    const auto machine = owner ? owner->get<server_udp_machine_component>() : nullptr;
    if (!profile || !machine)
        return nullptr;
    // Never a database read for a datagram: a room with participants is loaded already.
    const room_voice voice = loaded_room_voice(request->room_id);
    if (!voice)
        return nullptr;

    std::shared_ptr<room_voip_session> speaker;
    {
        auto lock = voice.sessions->read_lock();
        const auto it = voice.sessions->find(profile->id);
        if (it == voice.sessions->end() || !it->second || !it->second->admits(request->timestamp))
            return nullptr;
        speaker = it->second;
        // Under the lock, so that a repeated join carries the newest sequence and endpoint over.
        speaker->update();
        speaker->hear(request->sequence, sender, connection);
    }
    const bool muted = speaker->is_muted();
    if (muted && !request->data.empty())
        return nullptr;

    voip_data packet;
    packet.data = std::move(request->data);
    packet.sequence = request->sequence;
    packet.user_id = profile->id;
    packet.bits = (request->has_flag(room_add_voip_user_data_request::flag_encrypted) ? voip_data::bit_encrypted : 0) |
                  (request->has_flag(room_add_voip_user_data_request::flag_input_muted) ? voip_data::bit_input_muted
                                                                                        : 0) |
                  (muted ? voip_data::bit_output_muted : 0);
    const std::string bytes = packet.serialize();
    const std::shared_ptr<const std::string> sealed = make_encrypted_packet(voice.key->key, bytes.data(), bytes.size());
    if (!sealed)
        return nullptr;

    const bool echo = request->has_flag(room_add_voip_user_data_request::flag_echo);
    std::vector<udp_endpoint> receivers;
    auto lock = voice.sessions->read_lock();
    receivers.reserve(voice.sessions->size());
    for (const auto& [user_id, session] : *voice.sessions) {
        if (!session || (!echo && user_id == profile->id))
            continue;
        // One read of the endpoint: a packet of that participant may move it meanwhile.
        const auto endpoint = session->endpoint.get();
        if (endpoint.port() != 0)
            receivers.push_back(endpoint);
    }
    // Sent, or queued in order, before the lock goes: a leave waits for it, so no packet of
    // the room reaches a device after the notice of its loss. The sends never block.
    machine->async_write(receivers, sealed);
    return nullptr;
}

} // namespace tav
