// Base of every notification of the note area (kind 3, area 4): the note that was added,
// changed or removed, told to the owner's own devices. The command sets the acting user.
// Not valid without a note.
#pragma once

#include "message/data_notify.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_request;

class note_notify : public message_codec<note_notify, data_notify>
{
public:
    static constexpr data_area message_area = data_area::note;

    std::uint64_t note_id = 0;

    static constexpr auto wire() { return fields<note_notify, data_notify>(non_zero(&note_notify::note_id)); }

    explicit note_notify(data_type type);
    explicit note_notify(const std::shared_ptr<note_request>& request);
};

} // namespace tav
