#include "message/user/user_edit_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

user_edit_request::user_edit_request() : message_codec(message_type) {}

bool user_edit_request::valid() const
{
    // Its own rule replaces the base's: the target may be left to the caller.
    return data_request::valid() && wire::own_fields_valid(*this);
}

static_assert(wire_element_count<user_edit_request> == 10, "the list holds the stated number of elements");

template class message_codec<user_edit_request, user_request>;

} // namespace tav
