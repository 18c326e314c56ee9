// Asks for an attachment of a room text as a stream of Opus packets: a response describing it,
// then data responses of `buffer_duration` / `frame_duration` packets each until one is empty.
#pragma once

#include "message/room/room_text_file_request.h"

#include <cstdint>

namespace tav {

class room_get_text_file_audio_request final : public message_codec<room_get_text_file_audio_request, room_text_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file_audio;

    // The encoder's target in bits per second; -1000 and -1 are the encoder's own words.
    std::int32_t bit_rate = 0;
    // Milliseconds of audio per data response.
    std::uint32_t buffer_duration = 0;
    // Where the stream starts, in Opus frames; 0 is the beginning.
    std::uint32_t position = 0;
    // Milliseconds per Opus frame.
    std::uint32_t frame_duration = 0;

    static constexpr auto wire()
    {
        return fields<room_get_text_file_audio_request, room_text_file_request>(&room_get_text_file_audio_request::bit_rate,
                                                                                non_zero(&room_get_text_file_audio_request::buffer_duration),
                                                                                &room_get_text_file_audio_request::position,
                                                                                non_zero(&room_get_text_file_audio_request::frame_duration));
    }

    room_get_text_file_audio_request();

    bool valid() const override;
};

} // namespace tav
