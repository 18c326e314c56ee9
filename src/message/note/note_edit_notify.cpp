#include "message/note/note_edit_notify.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<note_edit_notify> == 1, "the list holds the stated number of elements");

note_edit_notify::note_edit_notify() : message_codec(message_type) {}

note_edit_notify::note_edit_notify(const std::shared_ptr<note_request>& request) : message_codec(request)
{
    // A notify keeps its own type whatever request it reports, so that a client's
    // factory always has a row for it.
    type = code(message_type);
}

template class message_codec<note_edit_notify, note_notify>;

} // namespace tav
