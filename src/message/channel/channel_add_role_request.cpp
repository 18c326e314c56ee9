/*
 * Gives the role grant request its default constructor and instantiates its codec.
 */
#include "message/channel/channel_add_role_request.h"

#include "message/wire_codec.h"

namespace tav {

// The one element is the base's part.
static_assert(wire_element_count<channel_add_role_request> == 1, "the list holds the stated number of elements");

channel_add_role_request::channel_add_role_request() : message_codec(message_type) {}

template class message_codec<channel_add_role_request, channel_role_request>;

} // namespace tav
