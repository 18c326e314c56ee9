// The caller's own notes in ascending id, each with its files; an entry may be null.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class note_data;

class server_get_notes_response final : public message_codec<server_get_notes_response, server_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_notes;

    std::vector<std::shared_ptr<note_data>> notes;

    static constexpr auto wire()
    {
        return fields<server_get_notes_response, server_response>(&server_get_notes_response::notes);
    }

    server_get_notes_response();
    explicit server_get_notes_response(const std::shared_ptr<data_request>& request);

    // True when the list holds no entry, whatever the status.
    bool empty() const override;
};

} // namespace tav
