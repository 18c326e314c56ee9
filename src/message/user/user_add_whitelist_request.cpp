/*
 * Starts the whitelist request with its type code and instantiates its codec; the count of 1 is
 * the base alone.
 */
#include "message/user/user_add_whitelist_request.h"

#include "message/wire_codec.h"

namespace tav {

user_add_whitelist_request::user_add_whitelist_request() : message_codec(message_type) {}

static_assert(wire_element_count<user_add_whitelist_request> == 1, "the list holds the stated number of elements");

template class message_codec<user_add_whitelist_request, user_request>;

} // namespace tav
