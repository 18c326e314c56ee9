#include "message/channel/channel_add_notify.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_add_notify> == 1, "the list holds the stated number of elements");

channel_add_notify::channel_add_notify() : message_codec(message_type) {}

channel_add_notify::channel_add_notify(const std::shared_ptr<channel_request>& request) : message_codec(request)
{
    // A notify keeps its own type whatever request it reports, so that a client's
    // factory always has a row for it.
    type = code(message_type);
}

template class message_codec<channel_add_notify, channel_notify>;

} // namespace tav
