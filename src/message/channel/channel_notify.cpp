/*
 * Builds channel notifies, taking the channel from a request when there is one, and instantiates
 * their codec.
 */
#include "message/channel/channel_notify.h"

#include "message/channel/channel_request.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_notify> == 2, "the list holds the stated number of elements");

channel_notify::channel_notify(data_type type) : message_codec(type, message_area) {}

channel_notify::channel_notify(const std::shared_ptr<channel_request>& request) : message_codec(request)
{
    // With a null request channel_id stays 0, which the `non_zero` rule rejects.
    if (request)
        channel_id = request->channel_id;
}

template class message_codec<channel_notify, data_notify>;

} // namespace tav
