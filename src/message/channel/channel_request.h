// Base of every request of the channel area (kind 1, area 1): the channel it names. Not valid
// without a channel id (the add request, whose channel does not exist yet, replaces the rule).
// Filled by the factory on the receiving thread, then only read.
#pragma once

#include "message/data_request.h"
#include "message/message_codec.h"

#include <cstddef>
#include <cstdint>

namespace tav {

class channel_request : public message_codec<channel_request, data_request>
{
public:
    static constexpr data_area message_area = data_area::channel;

    // Limits of the channel texts that the add and edit requests carry, in bytes.
    static constexpr std::size_t max_name_bytes = 128;
    static constexpr std::size_t max_description_bytes = 256;

    std::uint64_t channel_id = 0;

    static constexpr auto wire()
    {
        return fields<channel_request, data_request>(non_zero(&channel_request::channel_id));
    }

    explicit channel_request(data_type type);
};

} // namespace tav
