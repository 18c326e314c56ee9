/*
 * Creates an empty search, not valid until text is set, and instantiates its codec.
 */
#include "message/server/server_search_users_request.h"

#include "message/wire_codec.h"

namespace tav {

server_search_users_request::server_search_users_request() : message_codec(message_type) {}

template class message_codec<server_search_users_request, server_request>;
// Base part, text and offset: 1 + 2 = 3.
static_assert(wire_element_count<server_search_users_request> == 3, "the list holds the stated number of elements");

} // namespace tav
