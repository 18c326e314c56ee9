// Creates a note of the caller (type 1000) from its texts, numbers and optional image. The
// note id is not required (the server assigns it); valid with a name of at most 256 bytes,
// empty included, and a description of at most 512.
#pragma once

#include "message/note/note_request.h"

#include <cstdint>
#include <string>

namespace tav {

class note_add_request final : public message_codec<note_add_request, note_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add;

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
    std::uint32_t color = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    // 0 for none.
    std::uint32_t rank = 0;

    static constexpr auto wire()
    {
        return fields<note_add_request, note_request>(&note_add_request::category, &note_add_request::cipher_text,
            &note_add_request::color, length_at_most(&note_add_request::description, max_description_bytes),
            &note_add_request::glyph, &note_add_request::image, &note_add_request::image_hash,
            &note_add_request::image_height, &note_add_request::image_size, &note_add_request::image_width,
            length_at_most(&note_add_request::name, max_name_bytes), &note_add_request::rank,
            &note_add_request::signature, &note_add_request::social_id, &note_add_request::text);
    }

    note_add_request();

    bool valid() const override;

    // True when the texts travel as ciphered bytes: the commands then store them as bytes.
    bool encrypted() const { return !cipher_text.empty() || social_id != 0; }
};

} // namespace tav
