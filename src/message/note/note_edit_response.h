// The answer to a note edit (type 2000): the request's note.
#pragma once

#include "message/note/note_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_request;

class note_edit_response final : public message_codec<note_edit_response, note_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    static constexpr auto wire() { return fields<note_edit_response, note_response>(); }

    note_edit_response();
    explicit note_edit_response(const std::shared_ptr<note_request>& request);
};

} // namespace tav
