/*
 * Constructs the shared base of folder requests under the type its leaf passes.
 */
#include "message/room/room_folder_request.h"

#include "message/wire_codec.h"

namespace tav {

room_folder_request::room_folder_request(data_type type) : message_codec(type) {}

template class message_codec<room_folder_request, room_request>;

} // namespace tav
