/*
 * Constructs the channel state request and instantiates its codec.
 */
#include "message/channel/channel_edit_state_request.h"

#include "message/wire_codec.h"

namespace tav {

// The base's part counts 1; `mask` and `last_read_id` bring it to 3.
static_assert(wire_element_count<channel_edit_state_request> == 3, "the list holds the stated number of elements");

channel_edit_state_request::channel_edit_state_request() : message_codec(message_type) {}

template class message_codec<channel_edit_state_request, channel_request>;

} // namespace tav
