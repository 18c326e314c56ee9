/*
 * Puts the channel area into requests built on this base and instantiates the codec of their
 * common part.
 */
#include "message/channel/channel_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_request> == 2, "the list holds the stated number of elements");

channel_request::channel_request(data_type type) : message_codec(type, message_area) {}

template class message_codec<channel_request, data_request>;

} // namespace tav
