#include "message/channel/channel_add_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<channel_add_request> == 12, "the list holds the stated number of elements");

channel_add_request::channel_add_request() : message_codec(message_type) {}

bool channel_add_request::valid() const
{
    // The channel has no id yet, so the base's id rule gives way to the request part's.
    return data_request::valid() && wire::own_fields_valid(*this);
}

template class message_codec<channel_add_request, channel_request>;

} // namespace tav
