/*
 * Builds the answer to a whitelist removal, blank by type or from the request. The request's full
 * definition is included because its pointer must convert to the base's `user_request` pointer.
 */
#include "message/user/user_remove_whitelist_response.h"

#include "message/user/user_remove_whitelist_request.h"
#include "message/wire_codec.h"

namespace tav {

user_remove_whitelist_response::user_remove_whitelist_response() : message_codec(message_type) {}

user_remove_whitelist_response::user_remove_whitelist_response(const std::shared_ptr<user_remove_whitelist_request>& request) : message_codec(request) {}

static_assert(wire_element_count<user_remove_whitelist_response> == 1, "the list holds the stated number of elements");

template class message_codec<user_remove_whitelist_response, user_response>;

} // namespace tav
