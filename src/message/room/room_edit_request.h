// Asks to change a room's properties (type 2000): mask bit n marks the n-th field after `mask` as
// changed, and only marked fields are applied. Note the wire order: `social_id` before `status`.
// The name carries no length bound here; the edit command applies it.
#pragma once

#include "message/room/room_request.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tav {

class room_edit_request final : public message_codec<room_edit_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    // Which of the fields below changed; never 0 in a valid request.
    std::atomic<std::uint32_t> mask{0};
    std::string description;
    std::string glyph;
    std::string image;
    std::string image_hash;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::string name;
    std::uint64_t social_id = 0;
    std::uint8_t status = 0;
    std::string category;
    std::uint32_t rank = 0;
    std::uint32_t color = 0;

    static constexpr auto wire()
    {
        return fields<room_edit_request, room_request>(non_zero(&room_edit_request::mask),
                                                       &room_edit_request::description, &room_edit_request::glyph,
                                                       &room_edit_request::image, &room_edit_request::image_hash,
                                                       &room_edit_request::image_height, &room_edit_request::image_size,
                                                       &room_edit_request::image_width, &room_edit_request::name,
                                                       &room_edit_request::social_id, &room_edit_request::status,
                                                       &room_edit_request::category, &room_edit_request::rank,
                                                       &room_edit_request::color);
    }

    room_edit_request();

    bool has_description() const { return (mask.load() & (1u << 0)) != 0; }
    bool has_glyph() const { return (mask.load() & (1u << 1)) != 0; }
    bool has_image() const { return (mask.load() & (1u << 2)) != 0; }
    bool has_image_hash() const { return (mask.load() & (1u << 3)) != 0; }
    bool has_image_height() const { return (mask.load() & (1u << 4)) != 0; }
    bool has_image_size() const { return (mask.load() & (1u << 5)) != 0; }
    bool has_image_width() const { return (mask.load() & (1u << 6)) != 0; }
    bool has_name() const { return (mask.load() & (1u << 7)) != 0; }
    bool has_social_id() const { return (mask.load() & (1u << 8)) != 0; }
    bool has_status() const { return (mask.load() & (1u << 9)) != 0; }
    bool has_category() const { return (mask.load() & (1u << 10)) != 0; }
    bool has_rank() const { return (mask.load() & (1u << 11)) != 0; }
    bool has_color() const { return (mask.load() & (1u << 12)) != 0; }
    bool has_changes() const { return mask.load() != 0; }
};

} // namespace tav
