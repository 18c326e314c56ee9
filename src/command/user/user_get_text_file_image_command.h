// Reads the preview image of an attachment of the caller's own copy of a conversation,
// whole: empty when the row is not that text's in the conversation with the named user, has
// no preview or its file is missing; 7 when it is larger than one frame carries.
#pragma once

#include "command/command_frame.h"

namespace tav {

class user_get_text_file_image_request;
class user_get_text_file_image_response;

class user_get_text_file_image_command final
    : public command_frame<user_get_text_file_image_command, user_get_text_file_image_request,
                           user_get_text_file_image_response>
{
public:
    static constexpr command_settings settings{};

    // 3 for another user's attachment (before the user is resolved); 14 for a hash of nobody.
    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
