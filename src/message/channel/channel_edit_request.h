// Edits a channel (type 2000): `mask` selects the fields the command writes; bit 8 takes its
// value from flag bit 1 (secret). Valid with a channel, a mask and, whatever the mask, a name
// of 1 to 128 bytes and a description of at most 256.
#pragma once

#include "message/channel/channel_request.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tav {

class channel_edit_request final : public message_codec<channel_edit_request, channel_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    // Bit 1 of the flag word: the channel is to be secret (read when `edit_secret()`).
    static constexpr std::uint32_t flag_secret = 0x2;
    // Bits of `mask`, on the wire: never renumber. Bit 2 stands for the whole image group
    // (the picture, its hash and its sizes); bits 3 to 6 travel but select nothing.
    static constexpr std::uint32_t mask_description = 1u << 0;
    static constexpr std::uint32_t mask_glyph = 1u << 1;
    static constexpr std::uint32_t mask_image = 1u << 2;
    static constexpr std::uint32_t mask_image_hash = 1u << 3;
    static constexpr std::uint32_t mask_image_height = 1u << 4;
    static constexpr std::uint32_t mask_image_size = 1u << 5;
    static constexpr std::uint32_t mask_image_width = 1u << 6;
    static constexpr std::uint32_t mask_name = 1u << 7;
    static constexpr std::uint32_t mask_secret = 1u << 8;
    static constexpr std::uint32_t mask_category = 1u << 9;
    static constexpr std::uint32_t mask_rank = 1u << 10;
    static constexpr std::uint32_t mask_color = 1u << 11;

    std::string category;
    // At most `max_description_bytes`.
    std::string description;
    // Bytes as the client sends them.
    std::string glyph;
    // The image file's bytes; empty when the request carries no image.
    std::string image;
    // The hash of `image`, which names the stored file.
    std::string image_hash;
    // 1 to `max_name_bytes`.
    std::string name;
    // Which fields the edit writes; never 0.
    std::atomic<std::uint32_t> mask{0};
    std::uint32_t color = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::uint32_t rank = 0;

    static constexpr auto wire()
    {
        return fields<channel_edit_request, channel_request>(non_zero(&channel_edit_request::mask),
            length_at_most(&channel_edit_request::description, max_description_bytes), &channel_edit_request::glyph,
            &channel_edit_request::image, &channel_edit_request::image_hash, &channel_edit_request::image_height,
            &channel_edit_request::image_size, &channel_edit_request::image_width,
            length(&channel_edit_request::name, 1, max_name_bytes), &channel_edit_request::category,
            &channel_edit_request::rank, &channel_edit_request::color);
    }

    channel_edit_request();

    bool secret() const { return has_flag(flag_secret); }
    bool edit_description() const { return edits(mask_description); }
    bool edit_glyph() const { return edits(mask_glyph); }
    bool edit_image() const { return edits(mask_image); }
    bool edit_image_hash() const { return edits(mask_image_hash); }
    bool edit_image_height() const { return edits(mask_image_height); }
    bool edit_image_size() const { return edits(mask_image_size); }
    bool edit_image_width() const { return edits(mask_image_width); }
    bool edit_name() const { return edits(mask_name); }
    bool edit_secret() const { return edits(mask_secret); }
    bool edit_category() const { return edits(mask_category); }
    bool edit_rank() const { return edits(mask_rank); }
    bool edit_color() const { return edits(mask_color); }

private:
    bool edits(std::uint32_t bit) const { return (mask.load() & bit) != 0; }
};

} // namespace tav
