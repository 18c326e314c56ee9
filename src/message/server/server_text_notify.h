// Base of the notifications about one server text: the text's id after the notify part,
// copied from a server_text_request when made from one. Valid only with a text id.
#pragma once

#include "message/server/server_notify.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_text_notify : public message_codec<server_text_notify, server_notify>
{
public:
    std::uint64_t text_id = 0;

    static constexpr auto wire()
    {
        return fields<server_text_notify, server_notify>(
            non_zero(&server_text_notify::text_id));
    }

    explicit server_text_notify(data_type type);
    // Copies the ids of a server_text_request; another request leaves them 0.
    explicit server_text_notify(const std::shared_ptr<data_request>& request);
};

} // namespace tav
