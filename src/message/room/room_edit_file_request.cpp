/*
 * Constructs the file edit request and trims its new name unless that is ciphered.
 */
#include "message/room/room_edit_file_request.h"

#include "message/room/room_name.h"
#include "message/wire_codec.h"

namespace tav {

room_edit_file_request::room_edit_file_request() : message_codec(message_type) {}

void room_edit_file_request::validate()
{
    // Mask bit 0 is not consulted: a pure move passes through here too.
    if (plain_name())
        trim_plain_name(name);
}

static_assert(wire_element_count<room_edit_file_request> == 4, "the list holds the stated number of elements");

template class message_codec<room_edit_file_request, room_file_request>;

} // namespace tav
