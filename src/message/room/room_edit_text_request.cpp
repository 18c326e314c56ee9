/*
 * Checks a room text edit for content and updates its change marks atomically.
 */
#include "message/room/room_edit_text_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

room_edit_text_request::room_edit_text_request() : message_codec(message_type) {}

bool room_edit_text_request::valid() const
{
    // The mask is not consulted here: marking only urgent, with text and mentions empty and files
    // 0, is refused.
    return message_codec::valid() && (!text.empty() || files != 0 || !mentions.empty());
}

void room_edit_text_request::set_mask(std::uint32_t bit, bool value)
{
    // Only the given bit changes: clearing 0x8 in 0x0A leaves 0x02.
    if (value)
        mask.fetch_or(bit);
    else
        mask.fetch_and(~bit);
}

static_assert(wire_element_count<room_edit_text_request> == 6, "the list holds the stated number of elements");

template class message_codec<room_edit_text_request, room_text_request>;

} // namespace tav
