/*
 * Builds answers from codes or from a request, and ties their validity to the status.
 */
#include "message/data_response.h"

#include "message/wire_codec.h"

namespace tav {

data_response::data_response(std::uint16_t type) : data(type, 0, code(message_kind)) {}

data_response::data_response(std::uint16_t type, std::uint16_t area) : data(type, area, code(message_kind)) {}

data_response::data_response(const std::shared_ptr<data_request>& request) : data(request, code(message_kind)) {}

bool data_response::valid() const
{
    // Both tests must pass: an answer that is well formed but carries status 1 (error) is still
    // not valid.
    return data::valid() && status == data_status::none;
}

std::uint64_t data_response::packed_size() const
{
    return wire::part_bound(*this);
}

} // namespace tav
