// Reads the server's icon and image, whole, from the content store by the digests the
// configuration names. A missing file answers empty bytes; both must fit one frame together
// (the edit sees to it).
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_get_image_request;
class server_get_image_response;

class server_get_image_command final : public command_frame<server_get_image_command, server_get_image_request, server_get_image_response>
{
public:
    static constexpr command_settings settings{};
    // 7 when a picture is larger than one frame carries; 2 when one cannot be read.
    verdict check(context& call) const;
};

} // namespace tav
