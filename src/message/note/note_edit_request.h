// Edits a note of the caller (type 2000): `mask` selects the fields the command replaces.
// Valid with a note, a mask and, whatever the mask, a name of at most 256 bytes and a
// description of at most 512.
#pragma once

#include "message/note/note_request.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tav {

class note_edit_request final : public message_codec<note_edit_request, note_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    // Bits of `mask`, on the wire: never renumber. Bit 5 stands for the whole image group and
    // bit 14 for the text with its signature; bits 6 to 9 and 12 travel but select nothing.
    static constexpr std::uint32_t mask_category = 1u << 0;
    static constexpr std::uint32_t mask_cipher_text = 1u << 1;
    static constexpr std::uint32_t mask_color = 1u << 2;
    static constexpr std::uint32_t mask_description = 1u << 3;
    static constexpr std::uint32_t mask_glyph = 1u << 4;
    static constexpr std::uint32_t mask_image = 1u << 5;
    static constexpr std::uint32_t mask_image_hash = 1u << 6;
    static constexpr std::uint32_t mask_image_height = 1u << 7;
    static constexpr std::uint32_t mask_image_size = 1u << 8;
    static constexpr std::uint32_t mask_image_width = 1u << 9;
    static constexpr std::uint32_t mask_name = 1u << 10;
    static constexpr std::uint32_t mask_rank = 1u << 11;
    static constexpr std::uint32_t mask_signature = 1u << 12;
    static constexpr std::uint32_t mask_social_id = 1u << 13;
    static constexpr std::uint32_t mask_text = 1u << 14;

    std::string category;
    // Encrypted content; non-empty marks the note as encrypted.
    std::string cipher_text;
    // At most `max_description_bytes`.
    std::string description;
    std::string glyph;
    // The image file's bytes, stored under `image_hash`.
    std::string image;
    std::string image_hash;
    // At most `max_name_bytes`; may be empty.
    std::string name;
    // Accompanies `text`.
    std::string signature;
    std::string text;
    // 0 for none; non-zero marks the note as encrypted.
    std::uint64_t social_id = 0;
    // Which fields the edit replaces; never 0.
    std::atomic<std::uint32_t> mask{0};
    std::uint32_t color = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    // 0 for none.
    std::uint32_t rank = 0;

    static constexpr auto wire()
    {
        return fields<note_edit_request, note_request>(non_zero(&note_edit_request::mask),
            &note_edit_request::category, &note_edit_request::cipher_text, &note_edit_request::color,
            length_at_most(&note_edit_request::description, max_description_bytes), &note_edit_request::glyph,
            &note_edit_request::image, &note_edit_request::image_hash, &note_edit_request::image_height,
            &note_edit_request::image_size, &note_edit_request::image_width,
            length_at_most(&note_edit_request::name, max_name_bytes), &note_edit_request::rank,
            &note_edit_request::signature, &note_edit_request::social_id, &note_edit_request::text);
    }

    note_edit_request();

    // True when the texts travel as ciphered bytes: the commands then store them as bytes.
    bool encrypted() const { return !cipher_text.empty() || social_id != 0; }
    // The edit changes what makes the note encrypted.
    bool edit_encryption() const { return edits(mask_cipher_text | mask_social_id); }
    bool edit_category() const { return edits(mask_category); }
    bool edit_cipher_text() const { return edits(mask_cipher_text); }
    bool edit_color() const { return edits(mask_color); }
    bool edit_description() const { return edits(mask_description); }
    bool edit_glyph() const { return edits(mask_glyph); }
    bool edit_image() const { return edits(mask_image); }
    bool edit_image_hash() const { return edits(mask_image_hash); }
    bool edit_image_height() const { return edits(mask_image_height); }
    bool edit_image_size() const { return edits(mask_image_size); }
    bool edit_image_width() const { return edits(mask_image_width); }
    bool edit_name() const { return edits(mask_name); }
    bool edit_rank() const { return edits(mask_rank); }
    bool edit_signature() const { return edits(mask_signature); }
    bool edit_social_id() const { return edits(mask_social_id); }
    bool edit_text() const { return edits(mask_text); }

private:
    // Any of the bits.
    bool edits(std::uint32_t bits) const { return (mask.load() & bits) != 0; }
};

} // namespace tav
