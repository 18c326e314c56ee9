/*
 * Constructs server edits, records a new secret flag in them and instantiates their codec.
 */
#include "message/server/server_edit_request.h"

#include "message/wire_codec.h"

namespace tav {

server_edit_request::server_edit_request() : message_codec(message_type) {}

void server_edit_request::set_secret(bool value)
{
    set_flag(flag_secret, value);
    // Marked for false too, so making the server public counts as a change; other mask bits stay.
    mask.fetch_or(mask_secret);
}

template class message_codec<server_edit_request, server_request>;
static_assert(wire_element_count<server_edit_request> == 17, "the list holds the stated number of elements");

} // namespace tav
