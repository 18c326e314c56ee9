// Base of every notification of the server area (kind 3, area 6): one more array level
// around the notify part. The command sets the acting user after construction.
#pragma once

#include "message/data_notify.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_notify : public message_codec<server_notify, data_notify>
{
public:
    static constexpr data_area message_area = data_area::server;

    static constexpr auto wire() { return fields<server_notify, data_notify>(); }

    explicit server_notify(data_type type);
    explicit server_notify(const std::shared_ptr<data_request>& request);
};

} // namespace tav
