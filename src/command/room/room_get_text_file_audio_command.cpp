/*
 * Supplies the shared audio stream with the hash of the attachment to play; the streaming itself
 * is in the base class.
 */
#include "command/room/room_get_text_file_audio_command.h"

#include "command/room/room_stream.ipp"
#include "db/table/room_text_file_table.h"
#include "message/room/room_get_text_file_audio_data_response.h"
#include "message/room/room_get_text_file_audio_request.h"
#include "message/room/room_get_text_file_audio_response.h"

namespace tav {

std::string room_get_text_file_audio_command::stored_hash(context& call)
{
    const auto& request = *call.request;
    // The last argument false asks for the attachment's own content; the image command passes true
    // for its preview.
    return room_text_file_hash(&call.connection(), request.file_id, request.text_id, request.room_id, false);
}

template class room_audio_stream<room_get_text_file_audio_command, room_get_text_file_audio_request,
                                 room_get_text_file_audio_response, room_get_text_file_audio_data_response>;
// Instantiating the stream does not instantiate the members of its base, so the frame is named
// separately, with room_audio_state as its state.
template class command_frame<room_get_text_file_audio_command, room_get_text_file_audio_request,
                             room_get_text_file_audio_response, room_audio_state>;

} // namespace tav
