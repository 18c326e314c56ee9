/*
 * Starts the state request with its type code and instantiates its codec; the 3 elements are the
 * base, mask and last_read_id.
 */
#include "message/user/user_edit_state_request.h"

#include "message/wire_codec.h"

namespace tav {

user_edit_state_request::user_edit_state_request() : message_codec(message_type) {}

static_assert(wire_element_count<user_edit_state_request> == 3, "the list holds the stated number of elements");

template class message_codec<user_edit_state_request, user_request>;

} // namespace tav
