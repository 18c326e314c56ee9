// Lists one folder of a room (0: its top level) in one answer: every sub-folder, and its
// stored files, the first 16 or every one with flag bit 1. Needs room access (the admin flag passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_get_files_folders_request;
class room_get_files_folders_response;

class room_get_files_folders_command final : public command_frame<room_get_files_folders_command, room_get_files_folders_request, room_get_files_folders_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
