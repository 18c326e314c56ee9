// Streams an attachment of a text of the room as Opus audio (see room_audio_stream): the
// answer carries the stream's figures, then the batches, then an empty end batch. Needs role
// bit 3, as for room files, not the download bit 14.
#pragma once

#include "command/room/room_stream.h"
#include "core/permissions.h"

namespace tav {

class room_get_text_file_audio_data_response;
class room_get_text_file_audio_request;
class room_get_text_file_audio_response;

class room_get_text_file_audio_command final
    : public room_audio_stream<room_get_text_file_audio_command, room_get_text_file_audio_request,
                               room_get_text_file_audio_response, room_get_text_file_audio_data_response>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::room_file_read};

    static std::string stored_hash(context& call);
};

} // namespace tav
