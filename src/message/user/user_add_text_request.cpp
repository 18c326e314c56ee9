#include "message/user/user_add_text_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

user_add_text_request::user_add_text_request() : message_codec(message_type) {}

bool user_add_text_request::valid() const
{
    // A new text has no id yet: the user rule, then some content.
    return user_request::valid() && wire::own_fields_valid(*this) && (!text.empty() || files != 0 || !mentions.empty());
}

static_assert(wire_element_count<user_add_text_request> == 11, "the list holds the stated number of elements");

template class message_codec<user_add_text_request, user_text_request>;

} // namespace tav
