// Joins the caller to the room's voice session and answers the room's voice key: needs access
// to the room and permission bit 13 (or the admin flag); 8 for a room that does not exist.
// The first join into an empty session makes a new key; a repeated join over the same
// connection keeps the caller's endpoint and newest sequence, one over another connection
// starts afresh, and after a leave only voice stamped since the new join counts; a
// moderator's mute of the session holds whatever the join. What let the join in (the server
// serving the caller, the voice bit, sight of the room) is asked again once the record is
// written, so that a loss that the first checks missed either refuses the join (3, its
// record taken back, and the room told the caller's leave) or comes after it and drops the
// record; a second look that fails (2) takes the record back too. A ban of another client of
// the caller refuses nothing here. The users who may see the room hear of the join (not
// stored) while its record lasts.
#pragma once

#include "command/room/room_voice.h"
#include "core/permissions.h"

namespace tav {

class room_add_voip_user_request;
class room_add_voip_user_response;

// The room's voice, the record the join wrote, and the leave a join refused after its write
// tells once it took its record back.
struct room_voice_join : room_voice
{
    std::shared_ptr<room_voip_session> record;
    std::vector<notice> left;
};

class room_add_voip_user_command final
    : public command_frame<room_add_voip_user_command, room_add_voip_user_request, room_add_voip_user_response,
                           room_voice_join>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::room_voice};

    verdict check(context& call) const;
    void read(context& call) const;
    notice notify(context& call) const;
};

} // namespace tav
