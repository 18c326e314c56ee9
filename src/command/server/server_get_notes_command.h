// The caller's own notes by ascending id, each with its file records (contents are not
// sent); every file is marked as the caller's. Cut to the notes that fit one answer, in
// their order.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_get_notes_request;
class server_get_notes_response;

class server_get_notes_command final : public command_frame<server_get_notes_command, server_get_notes_request, server_get_notes_response>
{
public:
    static constexpr command_settings settings{};
    void read(context& call) const;
};

} // namespace tav
