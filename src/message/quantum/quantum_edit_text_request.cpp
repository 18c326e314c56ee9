/*
 * Builds the text edit request, adds its own content check to the codec's, and sets mask bits
 * through a shared helper.
 */
#include "message/quantum/quantum_edit_text_request.h"

#include "message/atomic_bits.h"
#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

// The base level counts as one element, then come the five own fields: 1 + 5 = 6.
static_assert(wire_element_count<quantum_edit_text_request> == 6, "the list holds the stated number of elements");

quantum_edit_text_request::quantum_edit_text_request() : message_codec(message_type) {}

bool quantum_edit_text_request::valid() const
{
    return message_codec::valid() && (!text.empty() || files != 0 || !mentions.empty());
}

void quantum_edit_text_request::set_mask(std::uint32_t bit, bool value)
{
    set_bits(mask, bit, value);
}

template class message_codec<quantum_edit_text_request, quantum_text_request>;

} // namespace tav
