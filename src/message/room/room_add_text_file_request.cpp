/*
 * Decodes, trims and checks one attachment request. `read_attachment` only decodes, so its result
 * still has to pass `valid()`; `validate` may change `name`, which `valid()` then tests for being
 * not empty.
 */
#include "message/room/room_add_text_file_request.h"

#include "message/data_header.h"
#include "message/field_checks.h"
#include "message/room/room_name.h"
#include "message/wire_codec.h"

namespace tav {

room_add_text_file_request::room_add_text_file_request() : message_codec(message_type) {}

void room_add_text_file_request::validate()
{
    // Trimming ciphered bytes could cut off part of the ciphertext.
    if (social_id == 0)
        trim_plain_name(name);
}

bool room_add_text_file_request::valid() const
{
    // The text and the attachment have no ids yet: the room's rule only.
    return room_request::valid() && wire::own_fields_valid(*this) && upload_size >= size;
}

std::shared_ptr<room_add_text_file_request> room_add_text_file_request::read_attachment(std::string_view frame)
{
    if (frame.empty())
        return nullptr;
    auto request = std::make_shared<room_add_text_file_request>();
    std::size_t offset = 0;
    // Moves `offset` past the header, so the second unpack starts at the body; swapping the two
    // would misread both.
    const auto header_object = unpack_bounded(frame.data(), frame.size(), offset);
    data_header header;
    header.msgpack_unpack(message_object(header_object.get()));
    // `hash` and `name` stay empty and `size` 0, each enough to fail `valid()`.
    if (header.type != code(message_type))
        return request;
    const auto body = unpack_bounded(frame.data(), frame.size(), offset);
    request->unpack_body(message_object(body.get()));
    return request;
}

static_assert(wire_element_count<room_add_text_file_request> == 13, "the list holds the stated number of elements");

template class message_codec<room_add_text_file_request, room_text_file_request>;

} // namespace tav
