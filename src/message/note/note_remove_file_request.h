// Removes a file of a note (type 3002). Valid with a note and a file.
#pragma once

#include "message/note/note_file_request.h"

#include <cstdint>

namespace tav {

class note_remove_file_request final : public message_codec<note_remove_file_request, note_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_file;

    static constexpr auto wire() { return fields<note_remove_file_request, note_file_request>(); }

    note_remove_file_request();
};

} // namespace tav
