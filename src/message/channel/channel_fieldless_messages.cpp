/*
 * Instantiates the codecs of the channel messages that add no field to their base, so that their
 * member code is emitted in this translation unit.
 */
#include "message/channel/channel_fieldless_messages.h"

#include "message/wire_codec.h"

namespace tav {

// Each pair repeats the message and base given to fieldless_message in the header; another base
// would name a different specialisation and leave the one in use without its code here.
template class message_codec<channel_add_notify, channel_notify>;
template class message_codec<channel_add_response, channel_response>;
template class message_codec<channel_add_role_request, channel_role_request>;
template class message_codec<channel_add_role_response, channel_role_response>;
template class message_codec<channel_add_user_request, channel_user_request>;
template class message_codec<channel_add_user_response, channel_user_response>;
template class message_codec<channel_edit_notify, channel_notify>;
template class message_codec<channel_edit_response, channel_response>;
template class message_codec<channel_edit_state_response, channel_response>;
// Only the request belongs here: channel_get_image_response carries an `image` field of its own.
template class message_codec<channel_get_image_request, channel_request>;
template class message_codec<channel_get_request, channel_request>;
template class message_codec<channel_get_rooms_request, channel_request>;
template class message_codec<channel_remove_notify, channel_notify>;
template class message_codec<channel_remove_request, channel_request>;
template class message_codec<channel_remove_response, channel_response>;
template class message_codec<channel_remove_role_request, channel_role_request>;
template class message_codec<channel_remove_role_response, channel_role_response>;
template class message_codec<channel_remove_user_request, channel_user_request>;
template class message_codec<channel_remove_user_response, channel_user_response>;

} // namespace tav
