// Downloads a note file's bytes from `offset` (type 4005), sent after the response in pieces
// of at most `chunk_size` bytes. Valid with a note, a file and a chunk size.
#pragma once

#include "message/note/note_file_request.h"

#include <cstdint>

namespace tav {

class note_get_file_data_request final : public message_codec<note_get_file_data_request, note_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_file_data;

    // Where in the stored file the download starts.
    std::uint64_t offset = 0;
    // The largest piece the bytes are sent in; not 0.
    std::uint32_t chunk_size = 0;

    static constexpr auto wire()
    {
        return fields<note_get_file_data_request, note_file_request>(non_zero(&note_get_file_data_request::chunk_size),
            &note_get_file_data_request::offset);
    }

    note_get_file_data_request();
};

} // namespace tav
