// Reads one user's profile image, whole, from the content store by the digest its row names.
// Anyone may read anyone's. No image, no user of that id, or a missing file answers 0 with
// empty bytes.
#pragma once

#include "command/command_frame.h"

namespace tav {

class user_get_image_request;
class user_get_image_response;

class user_get_image_command final
    : public command_frame<user_get_image_command, user_get_image_request, user_get_image_response>
{
public:
    static constexpr command_settings settings{};

    // 14 for a hash that names nobody; 7 for a file larger than one frame carries; 2 when it
    // cannot be read.
    verdict check(context& call) const;
};

} // namespace tav
