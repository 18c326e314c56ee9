/*
 * Builds the base part of direct text notifies, from a type or a request.
 */
#include "message/user/user_text_notify.h"

#include "message/user/user_text_request.h"
#include "message/wire_codec.h"

namespace tav {

user_text_notify::user_text_notify(data_type type) : message_codec(type) {}

user_text_notify::user_text_notify(const std::shared_ptr<user_text_request>& request) : message_codec(request)
{
    // With no request `text_id` keeps its initial value.
    if (request) {
        text_id = request->text_id;
    }
}

template class message_codec<user_text_notify, user_notify>;

} // namespace tav
