/*
 * Constructs the member addition request and instantiates its codec.
 */
#include "message/channel/channel_add_user_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_add_user_request> == 1, "the list holds the stated number of elements");

channel_add_user_request::channel_add_user_request() : message_codec(message_type) {}

// The base named here must match the one in the class declaration.
template class message_codec<channel_add_user_request, channel_user_request>;

} // namespace tav
