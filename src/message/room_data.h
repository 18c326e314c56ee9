// One room of a channel as a client sees it, with the asking user's reading state. Filled by
// the table readers or read from a body by one thread, then shared read-only; `bits` is
// atomic.
#pragma once

#include "message/record_codec.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class room_data final : public record_codec<room_data>
{
public:
    static constexpr std::uint32_t bit_owner = 0x1; // the receiving user owns the room
    static constexpr std::uint32_t bit_muted = 0x2; // the receiving user muted the room

    std::string category;
    std::string description;
    std::string glyph;
    std::string image_hash;
    std::string name;
    std::uint64_t id = 0;
    std::uint64_t channel_id = 0;
    std::uint64_t created = 0;
    // The last room text the receiving user read.
    std::uint64_t last_read_id = 0;
    std::uint64_t modified = 0;
    std::uint64_t owner_id = 0;
    // 0 for a plain room, non-zero for an encrypted one.
    std::uint64_t social_id = 0;
    std::atomic<std::uint32_t> bits{0};
    std::uint32_t color = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::uint32_t rank = 0;
    // Room texts newer than last_read_id.
    std::uint32_t unread = 0;
    // Mentions of the receiving user in texts newer than last_read_id.
    std::uint32_t unread_mentions = 0;
    std::uint8_t status = 0;
    // 0 is not a valid type.
    std::uint8_t type = 0;

    // On the wire (never reorder): id, bits, created, channel_id, then alphabetical, then
    // glyph, category, rank and color.
    static constexpr auto wire()
    {
        return fields<room_data, data_object>(
            non_zero(&room_data::id), &room_data::bits, &room_data::created, &room_data::channel_id,
            &room_data::description, &room_data::image_hash, &room_data::image_height, &room_data::image_size,
            &room_data::image_width, &room_data::last_read_id, &room_data::modified, not_empty(&room_data::name),
            &room_data::owner_id, &room_data::social_id, &room_data::status, non_zero(&room_data::type),
            &room_data::unread, &room_data::unread_mentions, &room_data::glyph, &room_data::category,
            &room_data::rank, &room_data::color);
    }

    bool encrypted() const { return social_id != 0; }

    void set_category(std::string_view text) { category.assign(text); }
    void set_description(std::string_view text) { description.assign(text); }
    void set_glyph(std::string_view bytes) { glyph.assign(bytes); }
    void set_image_hash(std::string_view bytes) { image_hash.assign(bytes); }
    void set_name(std::string_view text) { name.assign(text); }
};

// status and type print as the byte itself, one character; channel_id is not printed.
std::ostream& operator<<(std::ostream& out, const room_data& room);

} // namespace tav
