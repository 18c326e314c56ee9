/*
 * Instantiates the codecs of the room messages whose whole content comes from their base. Each
 * line pairs a message with the base its class names in the header, and the two must stay the
 * same. The base decides which ids a message carries and which of them must be non-zero. A type
 * code alone does not identify a class, since the request, answer and notice of one operation
 * share it: room_remove_request, room_remove_response and room_remove_notify are all bound to
 * data_type::remove.
 */
#include "message/room/room_fieldless_messages.h"

#include "message/wire_codec.h"

namespace tav {

// The base demands a non-zero folder_id, so this answer is not valid until the id of the new or
// found folder is set.
template class message_codec<room_add_folder_response, room_folder_response>;
template class message_codec<room_add_notify, room_notify>;
template class message_codec<room_add_response, room_response>;
template class message_codec<room_add_text_notify, room_text_notify>;
template class message_codec<room_add_text_response, room_text_response>;
template class message_codec<room_add_voip_user_notify, room_user_notify>;
template class message_codec<room_edit_file_notify, room_file_notify>;
template class message_codec<room_edit_file_response, room_file_response>;
template class message_codec<room_edit_folder_notify, room_folder_notify>;
template class message_codec<room_edit_folder_response, room_folder_response>;
template class message_codec<room_edit_notify, room_notify>;
template class message_codec<room_edit_response, room_response>;
template class message_codec<room_edit_state_response, room_response>;
template class message_codec<room_edit_text_notify, room_text_notify>;
template class message_codec<room_edit_text_response, room_text_response>;
template class message_codec<room_get_file_image_request, room_file_request>;
template class message_codec<room_get_file_request, room_file_request>;
template class message_codec<room_get_folder_image_request, room_folder_request>;
template class message_codec<room_get_folder_request, room_folder_request>;
// Same base as the next line, hence the same fields: only the type code, 4011 against 4000, tells
// a request for the image from one for the record.
template class message_codec<room_get_image_request, room_request>;
template class message_codec<room_get_request, room_request>;
template class message_codec<room_get_text_file_image_request, room_text_file_request>;
template class message_codec<room_get_text_file_request, room_text_file_request>;
template class message_codec<room_get_text_request, room_text_request>;
template class message_codec<room_get_voip_users_request, room_request>;
// Bound to room_response, unlike the answer to leaving a session, which uses room_user_response to
// carry user_id.
template class message_codec<room_mute_voip_user_response, room_response>;
template class message_codec<room_remove_file_notify, room_file_notify>;
template class message_codec<room_remove_file_request, room_file_request>;
template class message_codec<room_remove_file_response, room_file_response>;
template class message_codec<room_remove_folder_notify, room_folder_notify>;
template class message_codec<room_remove_folder_request, room_folder_request>;
template class message_codec<room_remove_folder_response, room_folder_response>;
template class message_codec<room_remove_notify, room_notify>;
template class message_codec<room_remove_request, room_request>;
template class message_codec<room_remove_response, room_response>;
template class message_codec<room_remove_text_file_request, room_text_file_request>;
template class message_codec<room_remove_text_file_response, room_text_file_response>;
template class message_codec<room_remove_text_notify, room_text_notify>;
template class message_codec<room_remove_text_request, room_text_request>;
template class message_codec<room_remove_text_response, room_text_response>;
template class message_codec<room_remove_voip_user_notify, room_user_notify>;
template class message_codec<room_remove_voip_user_response, room_user_response>;

} // namespace tav
