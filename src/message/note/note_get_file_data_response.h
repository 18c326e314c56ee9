// The answer to a download (type 4005): how many bytes follow it on the connection.
#pragma once

#include "message/note/note_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_file_request;

class note_get_file_data_response final : public message_codec<note_get_file_data_response, note_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_file_data;

    // The stored file's size less the request's offset.
    std::uint64_t remaining = 0;

    static constexpr auto wire()
    {
        return fields<note_get_file_data_response, note_file_response>(&note_get_file_data_response::remaining);
    }

    note_get_file_data_response();
    explicit note_get_file_data_response(const std::shared_ptr<note_file_request>& request);
};

} // namespace tav
