#include "message/room/room_get_file_audio_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

room_get_file_audio_request::room_get_file_audio_request() : message_codec(message_type) {}

bool room_get_file_audio_request::valid() const
{
    // Positive rates, and the two the encoder takes as words: -1000 lets it choose, -1 asks for
    // its highest.
    return message_codec::valid() && (bit_rate > 0 || bit_rate == -1000 || bit_rate == -1);
}

static_assert(wire_element_count<room_get_file_audio_request> == 5, "the list holds the stated number of elements");

template class message_codec<room_get_file_audio_request, room_file_request>;

} // namespace tav
