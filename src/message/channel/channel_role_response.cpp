/*
 * Carries the role from a request into its answer, beside the channel that channel_response
 * copies, and instantiates the codec.
 */
#include "message/channel/channel_role_response.h"

#include "message/channel/channel_role_request.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_role_response> == 2, "the list holds the stated number of elements");

channel_role_response::channel_role_response(data_type type) : message_codec(type) {}

channel_role_response::channel_role_response(const std::shared_ptr<channel_role_request>& request)
    : message_codec(request)
{
    // Without a request role_id stays 0 and the answer is not valid.
    if (request)
        role_id = request->role_id;
}

template class message_codec<channel_role_response, channel_response>;

} // namespace tav
