// Reads one of the caller's server texts with its attachments; another user's text, or
// one that does not exist, is refused with 3.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_get_text_request;
class server_get_text_response;

class server_get_text_command final
    : public command_frame<server_get_text_command, server_get_text_request, server_get_text_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
