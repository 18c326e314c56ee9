// Reads the image of a channel the caller can see, whole in the answer: empty when the
// channel has none or its file is missing; 7 when the file is larger than one frame carries,
// 2 when it cannot be read.
#pragma once

#include "command/command_frame.h"

namespace tav {

class channel_get_image_request;
class channel_get_image_response;

class channel_get_image_command final
    : public command_frame<channel_get_image_command, channel_get_image_request, channel_get_image_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
};

} // namespace tav
