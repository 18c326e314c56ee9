// Base of every response of the note area (kind 2, area 4): the note of the request it
// answers (the new note's id for an add). A command makes it from its request when it starts,
// so a refusal still names the request's type and note. Valid only with status 0.
#pragma once

#include "message/data_response.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_request;

class note_response : public message_codec<note_response, data_response>
{
public:
    static constexpr data_area message_area = data_area::note;

    std::uint64_t note_id = 0;

    static constexpr auto wire() { return fields<note_response, data_response>(non_zero(&note_response::note_id)); }

    explicit note_response(data_type type);
    explicit note_response(const std::shared_ptr<note_request>& request);
};

} // namespace tav
