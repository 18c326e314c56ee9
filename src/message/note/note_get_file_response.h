// One file of a note (type 4004): its record, null until the command sets it (packed as nil).
#pragma once

#include "message/note/note_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class file_data;
class note_file_request;

class note_get_file_response final : public message_codec<note_get_file_response, note_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_file;

    std::shared_ptr<file_data> file;

    static constexpr auto wire()
    {
        return fields<note_get_file_response, note_file_response>(&note_get_file_response::file);
    }

    note_get_file_response();
    explicit note_get_file_response(const std::shared_ptr<note_file_request>& request);
};

} // namespace tav
