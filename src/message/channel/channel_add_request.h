// Creates a channel (type 1000): its texts, colour, rank and optional image; flag bit 1 makes it
// secret. The channel id is not required: a channel still to be created has none. Valid with
// a name of 1 to 128 bytes and a description of at most 256.
#pragma once

#include "message/channel/channel_request.h"

#include <cstdint>
#include <string>

namespace tav {

class channel_add_request final : public message_codec<channel_add_request, channel_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add;

    // Bit 1 of the flag word: the channel is secret.
    static constexpr std::uint32_t flag_secret = 0x2;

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
    std::uint32_t color = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::uint32_t rank = 0;

    static constexpr auto wire()
    {
        return fields<channel_add_request, channel_request>(
            length_at_most(&channel_add_request::description, max_description_bytes), &channel_add_request::glyph,
            &channel_add_request::image, &channel_add_request::image_hash, &channel_add_request::image_height,
            &channel_add_request::image_size, &channel_add_request::image_width,
            length(&channel_add_request::name, 1, max_name_bytes), &channel_add_request::category,
            &channel_add_request::rank, &channel_add_request::color);
    }

    channel_add_request();

    bool valid() const override;

    bool secret() const { return has_flag(flag_secret); }
};

} // namespace tav
