/*
 * Passes the type up to channel_request, which adds the area, and instantiates the codec for the
 * role part.
 */
#include "message/channel/channel_role_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_role_request> == 2, "the list holds the stated number of elements");

channel_role_request::channel_role_request(data_type type) : message_codec(type) {}

template class message_codec<channel_role_request, channel_request>;

} // namespace tav
