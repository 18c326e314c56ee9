// A file was attached to a note (type 1004), told to the owner's devices. Built from the
// request after the command wrote the new file id into it.
#pragma once

#include "message/note/note_file_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_file_request;

class note_add_file_notify final : public message_codec<note_add_file_notify, note_file_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_file;

    static constexpr auto wire() { return fields<note_add_file_notify, note_file_notify>(); }

    note_add_file_notify();
    explicit note_add_file_notify(const std::shared_ptr<note_file_request>& request);
};

} // namespace tav
