// The answer to a note file removal (type 3002): the request's note and file.
#pragma once

#include "message/note/note_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_file_request;

class note_remove_file_response final : public message_codec<note_remove_file_response, note_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_file;

    static constexpr auto wire() { return fields<note_remove_file_response, note_file_response>(); }

    note_remove_file_response();
    explicit note_remove_file_response(const std::shared_ptr<note_file_request>& request);
};

} // namespace tav
