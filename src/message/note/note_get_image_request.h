// Reads the bytes of a note's stored image (type 4011). Valid with a note.
#pragma once

#include "message/note/note_request.h"

#include <cstdint>

namespace tav {

class note_get_image_request final : public message_codec<note_get_image_request, note_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_image;

    static constexpr auto wire() { return fields<note_get_image_request, note_request>(); }

    note_get_image_request();
};

} // namespace tav
