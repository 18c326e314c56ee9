// Base of every response (kind 2): the request's identity and a status. A response whose
// status is not 0 (None) is not valid. Its part is [data part, status].
#pragma once

#include "message/data.h"
#include "message/data_status.h"

namespace tav {

class data_response : public data
{
public:
    static constexpr data_kind message_kind = data_kind::response;

    // One byte on the wire. A peer may send a code this build has no name for; it is kept as
    // it came.
    data_status status = data_status::none;

    static constexpr auto wire() { return fields<data_response, data>(&data_response::status); }

    // Kind stays 0.
    data_response() = default;
    explicit data_response(std::uint16_t type);
    data_response(std::uint16_t type, std::uint16_t area);
    explicit data_response(data_type type) : data_response(code(type)) {}
    data_response(data_type type, data_area area) : data_response(code(type), code(area)) {}
    // The answer to a request: its id, area, type and padding.
    explicit data_response(const std::shared_ptr<data_request>& request);

    bool valid() const override;
    std::uint64_t packed_size() const override;
};

} // namespace tav
