/*
 * Constructs the answer to a role grant, blank or from its request, and instantiates its codec.
 */
#include "message/channel/channel_add_role_response.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_add_role_response> == 1, "the list holds the stated number of elements");

channel_add_role_response::channel_add_role_response() : message_codec(message_type) {}

// The body assigns no type, so what the base constructor sets stands.
channel_add_role_response::channel_add_role_response(const std::shared_ptr<channel_role_request>& request)
    : message_codec(request) {}

template class message_codec<channel_add_role_response, channel_role_response>;

} // namespace tav
