// Finds at most 128 files and at most 128 folders of a room whose name holds the text, in
// one answer (see room_search_files_command and room_search_folders_command). Needs room access (the admin flag passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_search_files_folders_request;
class room_search_files_folders_response;

class room_search_files_folders_command final : public command_frame<room_search_files_folders_command, room_search_files_folders_request, room_search_files_folders_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
