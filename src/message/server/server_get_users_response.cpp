/*
 * Defines the user page response, built by type alone or from the request it answers, and
 * instantiates its codec.
 */
#include "message/server/server_get_users_response.h"

#include "message/records.h"
#include "message/wire_codec.h"

namespace tav {

server_get_users_response::server_get_users_response() : message_codec(message_type) {}

server_get_users_response::server_get_users_response(const std::shared_ptr<data_request>& request)
    : message_codec(request)
{
}

bool server_get_users_response::empty() const
{
    return users.empty();
}

template class message_codec<server_get_users_response, server_response>;
// Three elements: the nested `server_response` part, `total` and `users`.
static_assert(wire_element_count<server_get_users_response> == 3, "the list holds the stated number of elements");

} // namespace tav
