/*
 * Generates the codecs of the quantum messages that add nothing to their base's fields. The
 * classes are complete in the header, so each needs just an explicit instantiation here, with
 * wire_codec.h included ahead of these lines for the template code they generate.
 */
#include "message/quantum/quantum_fieldless_messages.h"

#include "message/wire_codec.h"

namespace tav {

// The second argument must be the base the class names in the header: quantum_remove_text_notify
// sits on quantum_text_notify, but quantum_remove_texts_notify on plain quantum_notify. Another
// pair would instantiate a codec the class does not use.
template class message_codec<quantum_add_text_notify, quantum_text_notify>;
template class message_codec<quantum_add_text_response, quantum_text_response>;
template class message_codec<quantum_add_user_notify, quantum_user_notify>;
template class message_codec<quantum_edit_text_notify, quantum_text_notify>;
template class message_codec<quantum_edit_text_response, quantum_text_response>;
template class message_codec<quantum_get_text_file_image_request, quantum_text_file_request>;
template class message_codec<quantum_get_text_file_request, quantum_text_file_request>;
template class message_codec<quantum_get_text_request, quantum_text_request>;
template class message_codec<quantum_get_users_request, quantum_request>;
template class message_codec<quantum_ping_request, quantum_request>;
template class message_codec<quantum_ping_response, quantum_response>;
template class message_codec<quantum_remove_notify, quantum_notify>;
template class message_codec<quantum_remove_request, quantum_request>;
template class message_codec<quantum_remove_response, quantum_response>;
template class message_codec<quantum_remove_text_notify, quantum_text_notify>;
template class message_codec<quantum_remove_text_request, quantum_text_request>;
template class message_codec<quantum_remove_text_response, quantum_text_response>;
template class message_codec<quantum_remove_texts_notify, quantum_notify>;
template class message_codec<quantum_remove_texts_response, quantum_response>;
template class message_codec<quantum_remove_user_notify, quantum_user_notify>;
template class message_codec<quantum_remove_user_response, quantum_user_response>;

} // namespace tav
