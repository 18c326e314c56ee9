/*
 * Builds the notice of a changed direct text, either bare with its own type code or from the edit
 * request behind it, and instantiates its codec.
 */
#include "message/user/user_edit_text_notify.h"

#include "message/user/user_edit_text_request.h"
#include "message/wire_codec.h"

namespace tav {

user_edit_text_notify::user_edit_text_notify() : message_codec(message_type) {}

user_edit_text_notify::user_edit_text_notify(const std::shared_ptr<user_edit_text_request>& request) : message_codec(request) {}

static_assert(wire_element_count<user_edit_text_notify> == 1, "the list holds the stated number of elements");

template class message_codec<user_edit_text_notify, user_text_notify>;

} // namespace tav
