// Reads the preview image of one of the caller's attachments, whole: empty when it has
// none or the file is missing, 7 when it is larger than one frame carries. Another user's
// attachment is refused with 3.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_get_text_file_image_request;
class server_get_text_file_image_response;

class server_get_text_file_image_command final
    : public command_frame<server_get_text_file_image_command, server_get_text_file_image_request,
                           server_get_text_file_image_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
