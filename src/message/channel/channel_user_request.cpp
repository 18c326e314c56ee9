/*
 * Hands the type to channel_request, which supplies the area, and instantiates the codec for the
 * user part.
 */
#include "message/channel/channel_user_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_user_request> == 2, "the list holds the stated number of elements");

channel_user_request::channel_user_request(data_type type) : message_codec(type) {}

template class message_codec<channel_user_request, channel_request>;

} // namespace tav
