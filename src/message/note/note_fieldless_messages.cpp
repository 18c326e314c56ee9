/*
 * Instantiates the codecs of the note messages without fields of their own, one line for each
 * class, so that other sources need not include the codec's header for them.
 */
#include "message/note/note_fieldless_messages.h"

#include "message/wire_codec.h"

namespace tav {

template class message_codec<note_add_file_notify, note_file_notify>;
template class message_codec<note_add_notify, note_notify>;
template class message_codec<note_add_response, note_response>;
template class message_codec<note_edit_notify, note_notify>;
template class message_codec<note_edit_response, note_response>;
// The second argument has to be the base named in the header: here the one with `file_id`, while
// `note_get_image_request` below needs only a note.
template class message_codec<note_get_file_image_request, note_file_request>;
template class message_codec<note_get_file_request, note_file_request>;
template class message_codec<note_get_image_request, note_request>;
template class message_codec<note_get_request, note_request>;
template class message_codec<note_remove_file_notify, note_file_notify>;
template class message_codec<note_remove_file_request, note_file_request>;
template class message_codec<note_remove_file_response, note_file_response>;
template class message_codec<note_remove_notify, note_notify>;
template class message_codec<note_remove_request, note_request>;
template class message_codec<note_remove_response, note_response>;

} // namespace tav
