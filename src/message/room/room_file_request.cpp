/*
 * Constructs the shared base of file requests under the type its leaf passes.
 */
#include "message/room/room_file_request.h"

#include "message/wire_codec.h"

namespace tav {

room_file_request::room_file_request(data_type type) : message_codec(type) {}

template class message_codec<room_file_request, room_request>;

} // namespace tav
