/*
 * Builds notifications from codes or from the request they report, and bounds their packed size.
 */
#include "message/data_notify.h"

#include "message/wire_codec.h"

namespace tav {

data_notify::data_notify(std::uint16_t type) : data(type, 0, code(message_kind)) {}

data_notify::data_notify(std::uint16_t type, std::uint16_t area) : data(type, area, code(message_kind)) {}

// The kind is passed separately, so it becomes 3 instead of the request's 1.
data_notify::data_notify(const std::shared_ptr<data_request>& request) : data(request, code(message_kind)) {}

std::uint64_t data_notify::packed_size() const
{
    return wire::part_bound(*this);
}

} // namespace tav
