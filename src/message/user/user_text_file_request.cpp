/*
 * Passes the type down the request bases; `file_id` starts at 0, not valid until filled.
 */
#include "message/user/user_text_file_request.h"

#include "message/wire_codec.h"

namespace tav {

user_text_file_request::user_text_file_request(data_type type) : message_codec(type) {}

template class message_codec<user_text_file_request, user_text_request>;

} // namespace tav
