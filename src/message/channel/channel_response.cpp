/*
 * Copies the channel from a request into its answer and instantiates the codec of the answers'
 * common part.
 */
#include "message/channel/channel_response.h"

#include "message/channel/channel_request.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_response> == 2, "the list holds the stated number of elements");

channel_response::channel_response(data_type type) : message_codec(type, message_area) {}

channel_response::channel_response(const std::shared_ptr<channel_request>& request) : message_codec(request)
{
    // A null request leaves channel_id 0, which `non_zero` does not accept.
    if (request)
        channel_id = request->channel_id;
}

template class message_codec<channel_response, data_response>;

} // namespace tav
