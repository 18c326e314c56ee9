/*
 * Constructs the room edit notice, either blank under its own type code or from the request it
 * reports.
 */
#include "message/room/room_edit_notify.h"

#include "message/room/room_edit_request.h"
#include "message/wire_codec.h"

namespace tav {

room_edit_notify::room_edit_notify() : message_codec(message_type) {}

room_edit_notify::room_edit_notify(const std::shared_ptr<room_edit_request>& request) : message_codec(request) {}

// The single element is the room_notify base; the class adds no field.
static_assert(wire_element_count<room_edit_notify> == 1, "the list holds the stated number of elements");

template class message_codec<room_edit_notify, room_notify>;

} // namespace tav
