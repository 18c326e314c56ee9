// A channel the receiver can see changed (type 2000). Built from the edit request; the
// command sets the acting user.
#pragma once

#include "message/channel/channel_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class channel_request;

class channel_edit_notify final : public message_codec<channel_edit_notify, channel_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    static constexpr auto wire() { return fields<channel_edit_notify, channel_notify>(); }

    channel_edit_notify();
    explicit channel_edit_notify(const std::shared_ptr<channel_request>& request);
};

} // namespace tav
