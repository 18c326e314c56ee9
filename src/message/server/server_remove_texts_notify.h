// Every server text of the acting user was removed: to that user's devices.
#pragma once

#include "message/server/server_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_remove_texts_notify final : public message_codec<server_remove_texts_notify, server_notify>
{
public:
    static constexpr data_type message_type = data_type::remove_texts;

    static constexpr auto wire() { return fields<server_remove_texts_notify, server_notify>(); }

    server_remove_texts_notify();
    explicit server_remove_texts_notify(const std::shared_ptr<data_request>& request);
};

} // namespace tav
