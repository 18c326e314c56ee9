// Base of every response of the push gateway area (kind 2, area 10): one more array level
// around the response part. Valid only with status 0.
#pragma once

#include "message/data_response.h"
#include "message/message_codec.h"

#include <memory>

namespace tav {

class fcm_response : public message_codec<fcm_response, data_response>
{
public:
    static constexpr data_area message_area = data_area::fcm;

    static constexpr auto wire() { return fields<fcm_response, data_response>(); }

    explicit fcm_response(data_type type);
    explicit fcm_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
