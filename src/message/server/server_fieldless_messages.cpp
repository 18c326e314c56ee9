/*
 * Instantiates the codecs of the messages that add no field to their base, so that their code is
 * compiled in this source file. Each line pairs a message with its base, and that pair has to
 * match the one in the class's declaration: with another base the line would name a different
 * specialization. A new message of this kind needs its class in the header and its line here.
 */
#include "message/server/server_fieldless_messages.h"

#include "message/wire_codec.h"

namespace tav {

template class message_codec<server_add_role_notify, server_role_notify>;
template class message_codec<server_add_role_response, server_role_response>;
template class message_codec<server_add_text_notify, server_text_notify>;
template class message_codec<server_add_text_response, server_text_response>;
// The answer carries the status alone, so it builds on the general response and not on a role or
// text one.
template class message_codec<server_add_token_response, server_response>;
template class message_codec<server_edit_notify, server_notify>;
template class message_codec<server_edit_response, server_response>;
template class message_codec<server_edit_role_notify, server_role_notify>;
template class message_codec<server_edit_role_response, server_role_response>;
template class message_codec<server_edit_state_response, server_response>;
template class message_codec<server_edit_text_notify, server_text_notify>;
template class message_codec<server_edit_text_response, server_text_response>;
template class message_codec<server_get_blacklist_request, server_request>;
template class message_codec<server_get_channels_request, server_request>;
template class message_codec<server_get_chats_request, server_request>;
template class message_codec<server_get_image_request, server_request>;
template class message_codec<server_get_notes_request, server_request>;
template class message_codec<server_get_request, server_request>;
template class message_codec<server_get_roles_request, server_request>;
// This request and the next share a base and so the same fields; only the type code, 4018 or 4025,
// tells them apart.
template class message_codec<server_get_text_file_image_request, server_text_file_request>;
template class message_codec<server_get_text_file_request, server_text_file_request>;
template class message_codec<server_get_text_request, server_text_request>;
template class message_codec<server_get_whitelist_request, server_request>;
template class message_codec<server_remove_role_notify, server_role_notify>;
template class message_codec<server_remove_role_response, server_role_response>;
// This notify, its request and its response share the code 3010, which the header writes as a
// number.
template class message_codec<server_remove_text_file_notify, server_text_file_notify>;
template class message_codec<server_remove_text_file_request, server_text_file_request>;
template class message_codec<server_remove_text_file_response, server_text_file_response>;
template class message_codec<server_remove_text_notify, server_text_notify>;
template class message_codec<server_remove_text_request, server_text_request>;
template class message_codec<server_remove_text_response, server_text_response>;
// Bulk removal names no single text, so these three use the general bases, unlike the single
// removal above.
template class message_codec<server_remove_texts_notify, server_notify>;
template class message_codec<server_remove_texts_request, server_request>;
template class message_codec<server_remove_texts_response, server_response>;

} // namespace tav
