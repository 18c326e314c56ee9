// Reads the record of one of the caller's attachments; none when it is not one of that
// text's. Another user's attachment is refused with 3.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_get_text_file_request;
class server_get_text_file_response;

class server_get_text_file_command final
    : public command_frame<server_get_text_file_command, server_get_text_file_request, server_get_text_file_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
