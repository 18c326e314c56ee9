/*
 * Constructs the channel read request and instantiates its codec.
 */
#include "message/channel/channel_get_request.h"

#include "message/wire_codec.h"

namespace tav {

// Just the base's part, since wire() lists no field.
static_assert(wire_element_count<channel_get_request> == 1, "the list holds the stated number of elements");

channel_get_request::channel_get_request() : message_codec(message_type) {}

template class message_codec<channel_get_request, channel_request>;

} // namespace tav
