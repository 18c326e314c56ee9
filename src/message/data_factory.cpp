/*
 * Decodes a frame in two steps: it unpacks a header object and then a body object, and passes both
 * to the maker of the area the header names. The string_view form calls the pointer form, which
 * ends in make_data_from_object; data_list enters at that last step with objects it has unpacked
 * itself.
 */
#include "message/data_factory.h"

#include "core/log.h"
#include "message/channel/channel_messages.h"
#include "message/data.h"
#include "message/data_area.h"
#include "message/data_header.h"
#include "message/data_type.h"
#include "message/fcm/fcm_messages.h"
#include "message/note/note_messages.h"
#include "message/quantum/quantum_messages.h"
#include "message/room/room_messages.h"
#include "message/server/server_messages.h"
#include "message/user/user_messages.h"
#include "message/wire_codec.h"

#include <sstream>

namespace tav {

std::shared_ptr<data> make_data(const char* frame, std::size_t size)
{
    // A default-constructed string_view arrives as a null pointer with size 0 and gives null here,
    // before any unpacking could throw.
    if (frame == nullptr || size == 0)
        return nullptr;
    // Both unpack calls share this offset: the first moves it past the header, so the second
    // starts at the body. Their order must stay.
    std::size_t offset = 0;
    const auto header_object = unpack_bounded(frame, size, offset);
    data_header header;
    header.msgpack_unpack(message_object(header_object.get()));
    // Whatever follows the body is the frame's padding and is never read.
    const auto body = unpack_bounded(frame, size, offset);
    return make_data_from_object(header, message_object(body.get()));
}

std::shared_ptr<data> make_data(std::string_view frame)
{
    return make_data(frame.data(), frame.size());
}

std::shared_ptr<data> make_data_from_object(const data_header& header, const message_object& body)
{
    switch (static_cast<data_area>(header.area)) {
    case data_area::channel: return make_channel_message(header, body);
    case data_area::note: return make_note_message(header, body);
    case data_area::room: return make_room_message(header, body);
    case data_area::server: return make_server_message(header, body);
    case data_area::user: return make_user_message(header, body);
    case data_area::quantum: return make_quantum_message(header, body);
    case data_area::fcm: return make_fcm_message(header, body);
    default: break;
    }
    // A peer can send such frames at will: their lines are bounded.
    if (log_admit(log_level::error, "Frames of an unknown area")) {
        std::ostringstream text;
        text << "Invalid " << data_type{header.type};
        log_message(log_level::error, text.str());
    }
    // Null is returned whether or not the line was admitted to the log.
    return nullptr;
}

} // namespace tav
