/*
 * Gives the role revoke request its type and instantiates its codec.
 */
#include "message/channel/channel_remove_role_request.h"

#include "message/wire_codec.h"

namespace tav {

// The base part alone counts, as the class adds no field.
static_assert(wire_element_count<channel_remove_role_request> == 1, "the list holds the stated number of elements");

channel_remove_role_request::channel_remove_role_request() : message_codec(message_type) {}

template class message_codec<channel_remove_role_request, channel_role_request>;

} // namespace tav
