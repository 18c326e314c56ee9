// Base of every request of the note area (kind 1, area 4): the caller's note it names. Not
// valid without a note id (the add requests, whose note or file does not exist yet, replace
// the rule). Filled by the factory on the receiving thread, then only read.
#pragma once

#include "message/data_request.h"
#include "message/message_codec.h"

#include <cstddef>
#include <cstdint>

namespace tav {

class note_request : public message_codec<note_request, data_request>
{
public:
    static constexpr data_area message_area = data_area::note;

    // Limits of the note texts that the add and edit requests carry, in bytes.
    static constexpr std::size_t max_name_bytes = 256;
    static constexpr std::size_t max_description_bytes = 512;

    std::uint64_t note_id = 0;

    static constexpr auto wire() { return fields<note_request, data_request>(non_zero(&note_request::note_id)); }

    explicit note_request(data_type type);
};

} // namespace tav
