// The answer to an upload (type 1004): first the bytes still to send (0 when the server holds
// the whole file), then, once the row is written, the new file's id.
#pragma once

#include "message/note/note_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_file_request;

class note_add_file_response final : public message_codec<note_add_file_response, note_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_file;

    // Bytes the client still has to send for the upload.
    std::uint64_t remaining = 0;

    static constexpr auto wire()
    {
        return fields<note_add_file_response, note_file_response>(&note_add_file_response::remaining);
    }

    note_add_file_response();
    explicit note_add_file_response(const std::shared_ptr<note_file_request>& request);
};

} // namespace tav
