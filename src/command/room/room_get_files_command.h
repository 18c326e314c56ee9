// Lists the stored files of one folder of a room (0: its top level) by name: a page of 16
// from `offset`, or every one with flag bit 1. Files not stored yet are left out. Needs room access (the admin flag passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_get_files_request;
class room_get_files_response;

class room_get_files_command final : public command_frame<room_get_files_command, room_get_files_request, room_get_files_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
