// Asks for the stored bytes of an attachment of a room text, from `offset`, in chunks of at most
// `chunk_size` bytes. Declared in another order than it travels.
#pragma once

#include "message/room/room_text_file_request.h"

#include <cstdint>

namespace tav {

class room_get_text_file_data_request final : public message_codec<room_get_text_file_data_request, room_text_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file_data;

    // The byte the stream starts at; 0 is the first.
    std::uint64_t offset = 0;
    // The largest chunk the client takes; not 0.
    std::uint32_t chunk_size = 0;

    static constexpr auto wire()
    {
        return fields<room_get_text_file_data_request, room_text_file_request>(non_zero(&room_get_text_file_data_request::chunk_size),
                                                                               &room_get_text_file_data_request::offset);
    }

    room_get_text_file_data_request();
};

} // namespace tav
