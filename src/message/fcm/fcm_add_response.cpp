/*
 * Builds push replies and reads one from a frame that holds two MessagePack objects back to back,
 * the header and then the body.
 */
#include "message/fcm/fcm_add_response.h"

#include "message/data_header.h"
#include "message/wire_codec.h"

namespace tav {

fcm_add_response::fcm_add_response() : message_codec(message_type) {}

fcm_add_response::fcm_add_response(const std::shared_ptr<data_request>& request) : message_codec(request) {}

// Two elements: the base's part, then the token set.
static_assert(wire_element_count<fcm_add_response> == 2, "the list holds the stated number of elements");

template class message_codec<fcm_add_response, fcm_response>;

std::shared_ptr<fcm_add_response> make_fcm_add_response(std::string_view frame)
{
    if (frame.empty())
        return nullptr;
    // Both reads share this offset: the first leaves it just past the header, where the second
    // must start, so their order is fixed.
    std::size_t offset = 0;
    const auto header_object = unpack_bounded(frame.data(), frame.size(), offset);
    data_header header;
    header.msgpack_unpack(message_object(header_object.get()));
    // Kind, area and version are not compared: the type alone says what the gateway answered.
    if (header.type != code(fcm_add_response::message_type))
        return nullptr;
    const auto body = unpack_bounded(frame.data(), frame.size(), offset);
    auto response = std::make_shared<fcm_add_response>();
    response->unpack_body(message_object(body.get()));
    return response;
}

} // namespace tav
