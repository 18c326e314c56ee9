// Base of every notification of the channel area (kind 3, area 1): the channel that became
// visible, changed or went away. The sender sets the acting user (and the channel, when it
// is not built from a request) before the notify is shared. Not valid without a channel.
#pragma once

#include "message/data_notify.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_request;

class channel_notify : public message_codec<channel_notify, data_notify>
{
public:
    static constexpr data_area message_area = data_area::channel;

    std::uint64_t channel_id = 0;

    static constexpr auto wire() { return fields<channel_notify, data_notify>(non_zero(&channel_notify::channel_id)); }

    explicit channel_notify(data_type type);
    explicit channel_notify(const std::shared_ptr<channel_request>& request);
};

} // namespace tav
