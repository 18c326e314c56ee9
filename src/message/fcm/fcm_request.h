// Base of every request of the push gateway area (kind 1, area 10): one more array level
// around the request part, nothing else. The server sends these to the gateway; it never
// receives one.
#pragma once

#include "message/data_request.h"
#include "message/message_codec.h"

namespace tav {

class fcm_request : public message_codec<fcm_request, data_request>
{
public:
    static constexpr data_area message_area = data_area::fcm;

    static constexpr auto wire() { return fields<fcm_request, data_request>(); }

    explicit fcm_request(data_type type);
    // `reply` false clears the response flag.
    fcm_request(data_type type, bool reply);
};

} // namespace tav
