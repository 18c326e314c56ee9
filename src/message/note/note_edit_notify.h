// A note was edited (type 2000), told to the owner's devices. Built from the request.
#pragma once

#include "message/note/note_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_request;

class note_edit_notify final : public message_codec<note_edit_notify, note_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    static constexpr auto wire() { return fields<note_edit_notify, note_notify>(); }

    note_edit_notify();
    explicit note_edit_notify(const std::shared_ptr<note_request>& request);
};

} // namespace tav
