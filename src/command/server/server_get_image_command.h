// Reads the server's icon and image, whole, from the stored files the configuration names.
// A missing file answers empty bytes; both must fit one frame together.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_get_image_request;
class server_get_image_response;

class server_get_image_command final : public command_frame<server_get_image_command, server_get_image_request, server_get_image_response>
{
public:
    static constexpr const char* name = "server_get_image_command";
    void read(context& call) const;
};

} // namespace tav
