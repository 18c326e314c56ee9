// Streams the stored bytes of an attachment of a text of the room from an offset (see
// room_data_stream): the answer carries how many bytes follow, then the chunks, then the
// next request is read. Needs role bit 14.
#pragma once

#include "command/room/room_stream.h"
#include "core/permissions.h"

namespace tav {

class room_get_text_file_data_request;
class room_get_text_file_data_response;

class room_get_text_file_data_command final
    : public room_data_stream<room_get_text_file_data_command, room_get_text_file_data_request,
                              room_get_text_file_data_response>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::room_text_file};

    static std::string stored_hash(context& call);
};

} // namespace tav
