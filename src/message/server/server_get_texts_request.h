// A page of the caller's server texts below an id (type 4019); `text_id` is this class's own
// field, not a text base's.
#pragma once

#include "message/server/server_request.h"

#include <cstdint>

namespace tav {

class server_get_texts_request final : public message_codec<server_get_texts_request, server_request>
{
public:
    static constexpr data_type message_type = data_type::get_texts;

    // Exclusive upper bound: the texts listed have smaller ids.
    std::uint64_t text_id = 0;

    static constexpr auto wire()
    {
        return fields<server_get_texts_request, server_request>(
            non_zero(&server_get_texts_request::text_id));
    }

    server_get_texts_request();
};

} // namespace tav
