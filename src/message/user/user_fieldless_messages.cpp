/*
 * Instantiates the codecs of the user area's messages that carry nothing beyond their base's
 * fields. The second argument of a line must be the base named for that class in the header:
 * another base makes a different specialization, and the codec the class uses would not be
 * instantiated by that line. A class added to the header needs its own line here too.
 */
#include "message/user/user_fieldless_messages.h"

#include "message/wire_codec.h"

namespace tav {

template class message_codec<user_add_blacklist_request, user_request>;
template class message_codec<user_add_blacklist_response, user_response>;
template class message_codec<user_add_notify, user_notify>;
template class message_codec<user_add_role_notify, user_role_notify>;
template class message_codec<user_add_role_request, user_role_request>;
template class message_codec<user_add_role_response, user_role_response>;
template class message_codec<user_add_text_notify, user_text_notify>;
template class message_codec<user_add_text_response, user_text_response>;
template class message_codec<user_add_whitelist_request, user_request>;
template class message_codec<user_add_whitelist_response, user_response>;
template class message_codec<user_edit_notify, user_notify>;
template class message_codec<user_edit_response, user_response>;
// The request of this pair adds mask and last_read_id, so it has its own file and only the answer
// is listed here.
template class message_codec<user_edit_state_response, user_response>;
template class message_codec<user_edit_text_notify, user_text_notify>;
template class message_codec<user_edit_text_response, user_text_response>;
// The answer to this request adds the image field, so it is instantiated in its own file.
template class message_codec<user_get_image_request, user_request>;
template class message_codec<user_get_request, user_request>;
template class message_codec<user_get_text_file_image_request, user_text_file_request>;
template class message_codec<user_get_text_file_request, user_text_file_request>;
template class message_codec<user_get_text_request, user_text_request>;
template class message_codec<user_remove_blacklist_request, user_request>;
template class message_codec<user_remove_blacklist_response, user_response>;
template class message_codec<user_remove_notify, user_notify>;
template class message_codec<user_remove_request, user_request>;
template class message_codec<user_remove_response, user_response>;
template class message_codec<user_remove_role_notify, user_role_notify>;
template class message_codec<user_remove_role_request, user_role_request>;
template class message_codec<user_remove_role_response, user_role_response>;
template class message_codec<user_remove_text_file_request, user_text_file_request>;
template class message_codec<user_remove_text_file_response, user_text_file_response>;
template class message_codec<user_remove_text_notify, user_text_notify>;
template class message_codec<user_remove_text_request, user_text_request>;
template class message_codec<user_remove_text_response, user_text_response>;
// These three use the plain user bases, not the text ones, because they concern the whole
// conversation with a user and not one text.
template class message_codec<user_remove_texts_notify, user_notify>;
template class message_codec<user_remove_texts_request, user_request>;
template class message_codec<user_remove_texts_response, user_response>;
template class message_codec<user_remove_whitelist_request, user_request>;
template class message_codec<user_remove_whitelist_response, user_response>;

} // namespace tav
