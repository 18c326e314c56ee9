// Base of the answers about one file of a note: the request's file (the new file's id once
// an upload wrote its row). Valid only with status 0, a note and a file.
#pragma once

#include "message/note/note_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_file_request;

class note_file_response : public message_codec<note_file_response, note_response>
{
public:

    std::uint64_t file_id = 0;

    static constexpr auto wire()
    {
        return fields<note_file_response, note_response>(non_zero(&note_file_response::file_id));
    }

    explicit note_file_response(data_type type);
    explicit note_file_response(const std::shared_ptr<note_file_request>& request);
};

} // namespace tav
