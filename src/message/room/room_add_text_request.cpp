#include "message/room/room_add_text_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

room_add_text_request::room_add_text_request() : message_codec(message_type) {}

bool room_add_text_request::valid() const
{
    // A new text has no id yet: the room's rule, then some content.
    return room_request::valid() && wire::own_fields_valid(*this) && (!text.empty() || files != 0 || !mentions.empty());
}

static_assert(wire_element_count<room_add_text_request> == 7, "the list holds the stated number of elements");

template class message_codec<room_add_text_request, room_text_request>;

} // namespace tav
