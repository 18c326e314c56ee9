/*
 * Decides whether a text edit is complete, switches its mask bits and instantiates its codec.
 */
#include "message/server/server_edit_text_request.h"

#include "message/field_checks.h"
#include "message/mention_data.h"
#include "message/wire_codec.h"

namespace tav {

server_edit_text_request::server_edit_text_request() : message_codec(message_type) {}

bool server_edit_text_request::valid() const
{
    // Attachments excuse an empty text: files = 2 passes without one, files = 0 does not.
    return server_text_request::valid() && wire::own_fields_valid(*this) && (!text.empty() || files != 0);
}

void server_edit_text_request::set_mask(std::uint32_t bit, bool on)
{
    // Each branch is one atomic update, so concurrent changes to other bits survive; clearing 0x4
    // from 0x5 leaves 0x1.
    if (on)
        mask.fetch_or(bit);
    else
        mask.fetch_and(~bit);
}

template class message_codec<server_edit_text_request, server_text_request>;
static_assert(wire_element_count<server_edit_text_request> == 6, "the list holds the stated number of elements");

} // namespace tav
