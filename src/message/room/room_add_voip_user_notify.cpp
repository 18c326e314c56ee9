/*
 * Builds the voice join notice, blank or from the request; the base codec does all the copying, as
 * this level has no fields of its own to fill.
 */
#include "message/room/room_add_voip_user_notify.h"

#include "message/room/room_add_voip_user_request.h"
#include "message/wire_codec.h"

namespace tav {

room_add_voip_user_notify::room_add_voip_user_notify() : message_codec(message_type) {}

room_add_voip_user_notify::room_add_voip_user_notify(const std::shared_ptr<room_add_voip_user_request>& request)
    : message_codec(request)
{
}

static_assert(wire_element_count<room_add_voip_user_notify> == 1, "the list holds the stated number of elements");

template class message_codec<room_add_voip_user_notify, room_user_notify>;

} // namespace tav
