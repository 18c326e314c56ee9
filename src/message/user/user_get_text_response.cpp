/*
 * Builds the reply that carries one direct text, either blank or from its request; `text` stays
 * null until the caller sets it.
 */
#include "message/user/user_get_text_response.h"

#include "message/text_data.h"
#include "message/user/user_fieldless_messages.h"
#include "message/wire_codec.h"

namespace tav {

user_get_text_response::user_get_text_response() : message_codec(message_type) {}

user_get_text_response::user_get_text_response(const std::shared_ptr<user_get_text_request>& request) : message_codec(request) {}

// Two: `text` plus the one element that a class without fields counts.
static_assert(wire_element_count<user_get_text_response> == 2, "the list holds the stated number of elements");

template class message_codec<user_get_text_response, user_text_response>;

} // namespace tav
