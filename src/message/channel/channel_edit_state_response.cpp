/*
 * Constructs the answer to a channel state request and instantiates its codec.
 */
#include "message/channel/channel_edit_state_response.h"

#include "message/wire_codec.h"

namespace tav {

// A field added to wire() makes the count 2 and stops the build until this number follows.
static_assert(wire_element_count<channel_edit_state_response> == 1, "the list holds the stated number of elements");

channel_edit_state_response::channel_edit_state_response() : message_codec(message_type) {}

channel_edit_state_response::channel_edit_state_response(const std::shared_ptr<channel_request>& request)
    : message_codec(request) {}

template class message_codec<channel_edit_state_response, channel_response>;

} // namespace tav
