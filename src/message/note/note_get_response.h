// One note (type 4000): its record with its files, null until the command sets it (packed as
// nil). The record's own validity is not consulted.
#pragma once

#include "message/note/note_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_data;
class note_request;

class note_get_response final : public message_codec<note_get_response, note_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get;

    std::shared_ptr<note_data> note;

    static constexpr auto wire() { return fields<note_get_response, note_response>(&note_get_response::note); }

    note_get_response();
    explicit note_get_response(const std::shared_ptr<note_request>& request);
};

} // namespace tav
