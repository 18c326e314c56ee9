/*
 * Carries the user from a request into its answer, while channel_response copies the channel, and
 * instantiates the codec.
 */
#include "message/channel/channel_user_response.h"

#include "message/channel/channel_user_request.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_user_response> == 2, "the list holds the stated number of elements");

channel_user_response::channel_user_response(data_type type) : message_codec(type) {}

channel_user_response::channel_user_response(const std::shared_ptr<channel_user_request>& request)
    : message_codec(request)
{
    // Without a request user_id stays 0 and the answer is not valid.
    if (request)
        user_id = request->user_id;
}

template class message_codec<channel_user_response, channel_response>;

} // namespace tav
