// Removes a channel; its rooms and every row of theirs go with it by cascade. Needs the right
// to manage the channel (channel_right::manage) or the admin flag. Everyone who could see the
// channel just before the removal hears of it (the administrators too), and the channel's
// image and the stored files of its rooms go after the answer, each unless a row still names
// it. The voice session of each of its rooms ends as a room removal ends it (the room out of
// the room map; its participants hear of the channel's removal, not of each leave). The server
// strand reads a secret channel's audience from the smaller side: its own rows while they name
// no more users than half the connected devices, else the connected users asked (one walk of
// the connected devices, statements restricted to their ids) and whoever arrives before the
// commit (arrival_watch); never its whole audience. That of a public channel, every user, is
// found among the connected in the fan-out task.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tav {

class arrival_watch;
class channel_remove_request;
class channel_remove_response;

struct channel_removal
{
    // The channel's picture and the stored files of its rooms' rows.
    std::vector<std::string> digests;
    // Who saw a secret channel, read before its rows went (of a wide audience, the connected
    // alone), with the administrators; a public one was seen by every user, whom the fan-out
    // finds among the connected devices.
    bool secret = false;
    std::set<std::uint64_t> audience;
    // A wide audience found among the connected: the watch of those who arrive meanwhile.
    std::shared_ptr<arrival_watch> arrivals;
    std::set<std::uint64_t> rooms;
};

class channel_remove_command final
    : public command_frame<channel_remove_command, channel_remove_request, channel_remove_response, channel_removal>
{
public:
    // The audience, the rooms and the image are read beside the removal.
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
