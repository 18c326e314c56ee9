// Removes a note of the caller (type 3000) with its files. Valid with a note.
#pragma once

#include "message/note/note_request.h"

#include <cstdint>

namespace tav {

class note_remove_request final : public message_codec<note_remove_request, note_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<note_remove_request, note_request>(); }

    note_remove_request();
};

} // namespace tav
