// The answer to a note creation (type 1000): after success its note id is the new note's.
#pragma once

#include "message/note/note_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_request;

class note_add_response final : public message_codec<note_add_response, note_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add;

    static constexpr auto wire() { return fields<note_add_response, note_response>(); }

    note_add_response();
    explicit note_add_response(const std::shared_ptr<note_request>& request);
};

} // namespace tav
