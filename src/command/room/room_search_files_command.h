// Finds at most 128 files of a room, at any depth and stored or not, whose name holds the
// text ('%' and '_' match as wildcards), by name. Needs room access (the admin flag passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_search_files_request;
class room_search_files_response;

class room_search_files_command final : public command_frame<room_search_files_command, room_search_files_request, room_search_files_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
