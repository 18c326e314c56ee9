/*
 * Checks a direct text's edit for content and switches its mask bits atomically.
 */
#include "message/user/user_edit_text_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

user_edit_text_request::user_edit_text_request() : message_codec(message_type) {}

bool user_edit_text_request::valid() const
{
    // The mask plays no part in the content rule: mask 8 with no text, files 0 and no mentions
    // fails, though only the urgent mark would change.
    return message_codec::valid() && (!text.empty() || files != 0 || !mentions.empty());
}

void user_edit_text_request::set_mask(std::uint32_t bit, bool value)
{
    // Other bits stay as they are: mask 5 with bit 4 cleared becomes 1.
    if (value)
        mask.fetch_or(bit);
    else
        mask.fetch_and(~bit);
}

static_assert(wire_element_count<user_edit_text_request> == 6, "the list holds the stated number of elements");

template class message_codec<user_edit_text_request, user_text_request>;

} // namespace tav
