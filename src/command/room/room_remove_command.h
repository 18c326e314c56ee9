// Removes a room: needs the right to manage it (or the admin flag). The schema's cascades
// take its texts, files, folders and read states; the connected users who see its channel
// after the delete, and the administrators, are told; its picture and the stored files of its
// folders, files and texts go after the answer, each unless a row still names it; a voice
// session of the room ends (the key wiped, no leave told: the removal tells its end, and
// nothing of the room is heard after it) and the room leaves the room map.
#pragma once

#include "command/room/room_command.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tav {

class room_remove_request;
class room_remove_response;

struct room_remove_audience
{
    // The channel the room lay in, read beside the delete: it outlives the room, so who sees
    // it is asked after the commit, off the strand, of the connected alone.
    std::uint64_t channel_id = 0;
    // The stored files the room's rows named.
    std::vector<std::string> digests;
};

class room_remove_command final
    : public command_frame<room_remove_command, room_remove_request, room_remove_response, room_remove_audience>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
