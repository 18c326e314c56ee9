// Base of the notifications about one file of a note: the file. Not valid without a note and
// a file.
#pragma once

#include "message/note/note_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class note_file_request;

class note_file_notify : public message_codec<note_file_notify, note_notify>
{
public:

    std::uint64_t file_id = 0;

    static constexpr auto wire() { return fields<note_file_notify, note_notify>(non_zero(&note_file_notify::file_id)); }

    explicit note_file_notify(data_type type);
    explicit note_file_notify(const std::shared_ptr<note_file_request>& request);
};

} // namespace tav
