// One batch of an audio stream: built from the audio request, it carries the request's ids under
// its own type. An empty batch ends the stream; `empty()` stays false.
#pragma once

#include "message/room/room_file_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class opus_data;
class room_get_file_audio_request;

class room_get_file_audio_data_response final : public message_codec<room_get_file_audio_data_response, room_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_file_audio_data;

    std::vector<std::shared_ptr<opus_data>> packets;

    static constexpr auto wire()
    {
        return fields<room_get_file_audio_data_response, room_file_response>(&room_get_file_audio_data_response::packets);
    }

    room_get_file_audio_data_response();
    explicit room_get_file_audio_data_response(const std::shared_ptr<room_get_file_audio_request>& request);
};

} // namespace tav
