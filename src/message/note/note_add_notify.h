// A note was created (type 1000), told to the owner's devices. Built from the request after
// the command wrote the new id into it.
#pragma once

#include "message/note/note_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_request;

class note_add_notify final : public message_codec<note_add_notify, note_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add;

    static constexpr auto wire() { return fields<note_add_notify, note_notify>(); }

    note_add_notify();
    explicit note_add_notify(const std::shared_ptr<note_request>& request);
};

} // namespace tav
