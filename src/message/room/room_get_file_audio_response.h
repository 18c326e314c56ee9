// Describes an audio stream; a refusal leaves the five figures 0.
#pragma once

#include "message/room/room_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_get_file_audio_request;

class room_get_file_audio_response final : public message_codec<room_get_file_audio_response, room_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_file_audio;

    std::uint32_t channels = 0;
    // Opus packets the stream is expected to carry.
    std::uint32_t packets = 0;
    // Samples per channel in one frame.
    std::uint32_t frame_size = 0;
    // The encoding rate.
    std::uint32_t sample_rate = 0;
    // The stored file's own rate.
    std::uint32_t file_sample_rate = 0;

    static constexpr auto wire()
    {
        return fields<room_get_file_audio_response, room_file_response>(non_zero(&room_get_file_audio_response::channels),
                                                                        non_zero(&room_get_file_audio_response::packets),
                                                                        non_zero(&room_get_file_audio_response::frame_size),
                                                                        non_zero(&room_get_file_audio_response::sample_rate),
                                                                        non_zero(&room_get_file_audio_response::file_sample_rate));
    }

    room_get_file_audio_response();
    explicit room_get_file_audio_response(const std::shared_ptr<room_get_file_audio_request>& request);
};

} // namespace tav
