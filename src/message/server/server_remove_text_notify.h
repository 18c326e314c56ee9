// A server text was removed: to the owner's devices.
#pragma once

#include "message/server/server_text_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_remove_text_notify final : public message_codec<server_remove_text_notify, server_text_notify>
{
public:
    static constexpr data_type message_type = data_type::remove_text;

    static constexpr auto wire() { return fields<server_remove_text_notify, server_text_notify>(); }

    server_remove_text_notify();
    explicit server_remove_text_notify(const std::shared_ptr<data_request>& request);
};

} // namespace tav
