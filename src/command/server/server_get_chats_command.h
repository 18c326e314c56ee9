// The caller's direct conversations, newest first: each partner (inactive ones too) with
// the times of the caller's oldest and newest texts with him, the read and mute marks and
// the count of texts above the read mark. The newest 256, and of those the ones that fit one
// answer.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_get_chats_request;
class server_get_chats_response;

class server_get_chats_command final : public command_frame<server_get_chats_command, server_get_chats_request, server_get_chats_response>
{
public:
    static constexpr command_settings settings{};
    void read(context& call) const;
};

} // namespace tav
