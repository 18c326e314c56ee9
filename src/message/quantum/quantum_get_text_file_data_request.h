// Downloads an attachment's bytes from `offset` (type 4017), sent after the response in
// pieces of at most `chunk_size` bytes. Valid with all three ids and a chunk size.
#pragma once

#include "message/quantum/quantum_text_file_request.h"

#include <cstdint>

namespace tav {

class quantum_get_text_file_data_request final
    : public message_codec<quantum_get_text_file_data_request, quantum_text_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file_data;

    // The largest piece the bytes are sent in; not 0.
    std::uint32_t chunk_size = 0;
    // Where in the stored file the download starts.
    std::uint64_t offset = 0;

    static constexpr auto wire()
    {
        return fields<quantum_get_text_file_data_request, quantum_text_file_request>(
            non_zero(&quantum_get_text_file_data_request::chunk_size),
            &quantum_get_text_file_data_request::offset);
    }

    quantum_get_text_file_data_request();
};

} // namespace tav
