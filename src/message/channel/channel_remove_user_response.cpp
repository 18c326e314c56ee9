/*
 * Builds the member removal answer, bare or from its request, and instantiates its codec.
 */
#include "message/channel/channel_remove_user_response.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_remove_user_response> == 1, "the list holds the stated number of elements");

channel_remove_user_response::channel_remove_user_response() : message_codec(message_type) {}

// The base constructors copy the user and the channel, so nothing is left to do here.
channel_remove_user_response::channel_remove_user_response(const std::shared_ptr<channel_user_request>& request)
    : message_codec(request) {}

template class message_codec<channel_remove_user_response, channel_user_response>;

} // namespace tav
