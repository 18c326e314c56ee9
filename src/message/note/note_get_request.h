// Reads one note of the caller (type 4000) with the records of its files. Valid with a note.
#pragma once

#include "message/note/note_request.h"

#include <cstdint>

namespace tav {

class note_get_request final : public message_codec<note_get_request, note_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get;

    static constexpr auto wire() { return fields<note_get_request, note_request>(); }

    note_get_request();
};

} // namespace tav
