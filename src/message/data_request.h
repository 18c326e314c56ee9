// Base of every request (kind 1). Every constructor sets the response flag: the sender
// expects an answer. The one kind base that packs on its own: [data part].
#pragma once

#include "message/data.h"
#include "message/message_codec.h"

namespace tav {

class data_request : public message_codec<data_request, data>
{
public:
    static constexpr data_kind message_kind = data_kind::request;

    static constexpr auto wire() { return fields<data_request, data>(); }

    // Kind stays 0, but the response flag is still set.
    data_request();
    explicit data_request(std::uint16_t type);
    data_request(std::uint16_t type, std::uint16_t area);
    explicit data_request(data_type type) : data_request(code(type)) {}
    data_request(data_type type, data_area area) : data_request(code(type), code(area)) {}
};

} // namespace tav
