// Base of every notification (kind 3): the request's identity and the acting user. Area
// notify bases may add a field also called `user_id` (the user the notify is about); that
// is a different field. Its part is [data part, user_id].
#pragma once

#include "message/data.h"

namespace tav {

class data_notify : public data
{
public:
    static constexpr data_kind message_kind = data_kind::notify;

    // The user whose action the notification reports; the command sets it.
    std::uint64_t user_id = 0;

    static constexpr auto wire() { return fields<data_notify, data>(&data_notify::user_id); }

    // Kind stays 0.
    data_notify() = default;
    explicit data_notify(std::uint16_t type);
    data_notify(std::uint16_t type, std::uint16_t area);
    explicit data_notify(data_type type) : data_notify(code(type)) {}
    data_notify(data_type type, data_area area) : data_notify(code(type), code(area)) {}
    // A notification of what a request did: its id, area, type and padding.
    explicit data_notify(const std::shared_ptr<data_request>& request);

    std::uint64_t packed_size() const override;
};

} // namespace tav
