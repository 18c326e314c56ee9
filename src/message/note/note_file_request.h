// Base of the requests about one file of a note: the file. Not valid without a note and a
// file (the upload, whose file does not exist yet, replaces the rule).
#pragma once

#include "message/note/note_request.h"

#include <cstdint>

namespace tav {

class note_file_request : public message_codec<note_file_request, note_request>
{
public:

    std::uint64_t file_id = 0;

    static constexpr auto wire()
    {
        return fields<note_file_request, note_request>(non_zero(&note_file_request::file_id));
    }

    explicit note_file_request(data_type type);
};

} // namespace tav
