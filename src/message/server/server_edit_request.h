// Changes the server's row (type 2000): `mask` names the fields that carry a new value, and
// flags bit 1 the secret flag. Not valid without a mask bit or with a description over 256
// bytes. Pictures travel whole; their digests are checked by the command, not here.
#pragma once

#include "message/server/server_request.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tav {

class server_edit_request final : public message_codec<server_edit_request, server_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;
    // Flags bit 1: the server's new secret flag, read when `has_secret()`. On the wire: never renumber.
    static constexpr std::uint32_t flag_secret = 0x2;
    static constexpr std::size_t max_description_bytes = 256;
    // The longest name and message of the day the server's row takes (the command refuses a
    // longer one with 7): every join answer carries them beside the joining user's record,
    // and one frame holds it all.
    static constexpr std::size_t max_name_bytes = 256;
    static constexpr std::size_t max_motd_bytes = 16 * 1024;

    // Bits of `mask`: which fields carry a new value. On the wire: never renumber.
    static constexpr std::uint32_t mask_description = 1u << 0;
    static constexpr std::uint32_t mask_icon = 1u << 1;
    static constexpr std::uint32_t mask_icon_hash = 1u << 2;
    static constexpr std::uint32_t mask_icon_height = 1u << 3;
    static constexpr std::uint32_t mask_icon_size = 1u << 4;
    static constexpr std::uint32_t mask_icon_width = 1u << 5;
    static constexpr std::uint32_t mask_image = 1u << 6;
    static constexpr std::uint32_t mask_image_hash = 1u << 7;
    static constexpr std::uint32_t mask_image_height = 1u << 8;
    static constexpr std::uint32_t mask_image_size = 1u << 9;
    static constexpr std::uint32_t mask_image_width = 1u << 10;
    static constexpr std::uint32_t mask_motd = 1u << 11;
    static constexpr std::uint32_t mask_name = 1u << 12;
    static constexpr std::uint32_t mask_secret = 1u << 13;
    static constexpr std::uint32_t mask_dsa = 1u << 14;
    static constexpr std::uint32_t mask_kem = 1u << 15;

    std::atomic<std::uint32_t> mask{0};
    std::string description;
    // The new icon file's bytes; empty removes the icon.
    std::string icon;
    // SHA-512 digest of `icon`, raw bytes.
    std::string icon_hash;
    std::uint32_t icon_height = 0;
    std::uint32_t icon_size = 0;
    std::uint32_t icon_width = 0;
    // The new image file's bytes; empty removes the image.
    std::string image;
    // SHA-512 digest of `image`, raw bytes.
    std::string image_hash;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::string name;
    std::string motd;
    // Signature algorithm code (1: Ed25519).
    std::uint8_t dsa = 0;
    // Key agreement algorithm code (1: X25519).
    std::uint8_t kem = 0;

    // On the wire (never reorder): `name` before `motd`, though `motd` has the lower mask bit.
    static constexpr auto wire()
    {
        using r = server_edit_request;
        return fields<r, server_request>(
            non_zero(&r::mask), length_at_most(&r::description, max_description_bytes), &r::icon, &r::icon_hash,
            &r::icon_height, &r::icon_size, &r::icon_width, &r::image, &r::image_hash, &r::image_height,
            &r::image_size, &r::image_width, &r::name, &r::motd, &r::dsa, &r::kem);
    }

    server_edit_request();

    bool has(std::uint32_t bit) const { return (mask.load() & bit) != 0; }
    bool changed() const { return mask.load() != 0; }
    bool has_description() const { return has(mask_description); }
    // With an empty `icon` the icon is removed; otherwise `icon_hash` must be its digest.
    bool has_icon() const { return has(mask_icon); }
    bool has_icon_hash() const { return has(mask_icon_hash); }
    bool has_icon_height() const { return has(mask_icon_height); }
    bool has_icon_size() const { return has(mask_icon_size); }
    bool has_icon_width() const { return has(mask_icon_width); }
    bool has_image() const { return has(mask_image); }
    bool has_image_hash() const { return has(mask_image_hash); }
    bool has_image_height() const { return has(mask_image_height); }
    bool has_image_size() const { return has(mask_image_size); }
    bool has_image_width() const { return has(mask_image_width); }
    bool has_motd() const { return has(mask_motd); }
    bool has_name() const { return has(mask_name); }
    bool has_secret() const { return has(mask_secret); }
    bool has_dsa() const { return has(mask_dsa); }
    bool has_kem() const { return has(mask_kem); }

    bool secret() const { return has_flag(flag_secret); }
    bool is_public() const { return !secret(); }
    // Each writes flags bit 1 and sets `mask_secret`, one atomic step per word.
    void set_secret(bool value);
    void set_public(bool value) { set_secret(!value); }
};

} // namespace tav
