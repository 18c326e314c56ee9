#include "message/note/note_add_file_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

#include <string_view>

namespace tav {

namespace {

// White space as the classic locale classifies it, which the server never changes.
constexpr std::string_view blanks = " \t\n\v\f\r";

} // namespace

static_assert(wire_element_count<note_add_file_request> == 15, "the list holds the stated number of elements");

note_add_file_request::note_add_file_request() : message_codec(message_type) {}

bool note_add_file_request::valid() const
{
    // The note and file ids come later, so the base's id rules give way to the request
    // part's. A plain name must keep a byte after `validate()` trims it.
    return data_request::valid() && wire::own_fields_valid(*this) && upload_size >= size &&
           (encrypted() || name.find_first_not_of(blanks) != std::string::npos);
}

void note_add_file_request::validate()
{
    if (encrypted())
        return;
    const auto last = name.find_last_not_of(blanks);
    if (last == std::string::npos) {
        name.clear();
        return;
    }
    name.erase(last + 1);
    name.erase(0, name.find_first_not_of(blanks));
}

template class message_codec<note_add_file_request, note_file_request>;

} // namespace tav
