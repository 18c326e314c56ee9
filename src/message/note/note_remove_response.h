// The answer to a note removal (type 3000): the request's note.
#pragma once

#include "message/note/note_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_request;

class note_remove_response final : public message_codec<note_remove_response, note_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<note_remove_response, note_response>(); }

    note_remove_response();
    explicit note_remove_response(const std::shared_ptr<note_request>& request);
};

} // namespace tav
