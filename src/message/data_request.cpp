/*
 * Constructs requests with the response flag already on.
 */
#include "message/data_request.h"

#include "message/wire_codec.h"

namespace tav {

data_request::data_request()
{
    set_flag(flag_response, true);
}

data_request::data_request(std::uint16_t type) : message_codec(type, 0, code(message_kind))
{
    set_flag(flag_response, true);
}

data_request::data_request(std::uint16_t type, std::uint16_t area) : message_codec(type, area, code(message_kind))
{
    set_flag(flag_response, true);
}

// Explicit instantiation emits the codec's members here, where wire_codec.h is included, so other
// sources can link to them.
template class message_codec<data_request, data>;

} // namespace tav
