// Asks to create a room in the channel `channel_id` (type 1000). `room_id` stays 0: a request that
// carries one is answered at once and adds nothing. The data level's timestamp is the nonce that
// makes a repeated request answer with the room the first one made.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>
#include <string>

namespace tav {

class room_add_request final : public message_codec<room_add_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add;

    // At most 256 bytes; ciphered bytes when `social_id` is not 0.
    std::string description;
    std::string glyph;
    // The picture's bytes; when present its SHA-512 digest must be `image_hash`.
    std::string image;
    std::string image_hash;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    // 1 to 128 bytes; ciphered bytes when `social_id` is not 0.
    std::string name;
    // The room's type ("type" on the wire; renamed so that it does not hide the header's type).
    // Not 0.
    std::uint8_t room_type = 0;
    std::uint64_t social_id = 0;
    std::string category;
    std::uint32_t rank = 0;
    std::uint32_t color = 0;

    static constexpr auto wire()
    {
        return fields<room_add_request, room_request>(length_at_most(&room_add_request::description, 256),
                                                      &room_add_request::glyph, &room_add_request::image,
                                                      &room_add_request::image_hash, &room_add_request::image_height,
                                                      &room_add_request::image_size, &room_add_request::image_width,
                                                      length(&room_add_request::name, 1, 128),
                                                      non_zero(&room_add_request::room_type),
                                                      &room_add_request::social_id, &room_add_request::category,
                                                      &room_add_request::rank, &room_add_request::color);
    }

    room_add_request();

    bool valid() const override;
};

} // namespace tav
