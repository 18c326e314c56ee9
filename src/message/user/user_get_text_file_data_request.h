// Opens a chunked download of an attachment's bytes from `offset` (type 4017).
#pragma once

#include "message/user/user_text_file_request.h"

#include <cstdint>

namespace tav {

class user_get_text_file_data_request final : public message_codec<user_get_text_file_data_request, user_text_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file_data;

    // The largest chunk the server writes at once.
    std::uint32_t chunk_size = 0;
    std::uint64_t offset = 0;

    static constexpr auto wire()
    {
        return fields<user_get_text_file_data_request, user_text_file_request>(non_zero(&user_get_text_file_data_request::chunk_size),
                                                                               &user_get_text_file_data_request::offset);
    }

    user_get_text_file_data_request();
};

} // namespace tav
