// A note was removed (type 3000), told to the owner's devices. Built from the request.
#pragma once

#include "message/note/note_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_request;

class note_remove_notify final : public message_codec<note_remove_notify, note_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<note_remove_notify, note_notify>(); }

    note_remove_notify();
    explicit note_remove_notify(const std::shared_ptr<note_request>& request);
};

} // namespace tav
