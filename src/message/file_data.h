// One stored file as clients see it: a room file, a note file or a text's attachment.
// Filled by the table readers or read from a body by one thread, then shared read-only;
// `bits` is atomic.
#pragma once

#include "message/record_codec.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class file_data final : public record_codec<file_data>
{
public:
    static constexpr std::uint32_t bit_owner = 0x1;     // the asking user owns the file
    static constexpr std::uint32_t bit_animation = 0x2; // an animated image

    std::string cipher_key;
    std::string cipher_text;
    // Hash of the content; the stored object is named by it.
    std::string hash;
    // Empty when the file has no preview image.
    std::string image_hash;
    std::string name;
    std::uint64_t id = 0;
    std::uint64_t created = 0;
    // 0 for none.
    std::uint64_t folder_id = 0;
    std::uint64_t modified = 0;
    std::uint64_t owner_id = 0;
    std::uint64_t size = 0;
    // 0 for a plain file.
    std::uint64_t social_id = 0;
    std::atomic<std::uint32_t> bits{0};
    std::uint32_t height = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::uint32_t width = 0;

    // On the wire (never reorder): id, then alphabetical, but cipher_text last.
    static constexpr auto wire()
    {
        return fields<file_data, data_object>(
            non_zero(&file_data::id), &file_data::bits, &file_data::cipher_key, &file_data::created, &file_data::folder_id,
            not_empty(&file_data::hash), &file_data::height, &file_data::image_hash, &file_data::image_height,
            &file_data::image_size, &file_data::image_width, &file_data::modified, not_empty(&file_data::name),
            &file_data::owner_id, non_zero(&file_data::size), &file_data::social_id, &file_data::width,
            &file_data::cipher_text);
    }

    bool encrypted() const { return social_id != 0 || !cipher_key.empty(); }

    void set_cipher_key(std::string_view bytes) { cipher_key.assign(bytes); }
    void set_cipher_text(std::string_view bytes) { cipher_text.assign(bytes); }
    void set_hash(std::string_view bytes) { hash.assign(bytes); }
    void set_image_hash(std::string_view bytes) { image_hash.assign(bytes); }
    void set_name(std::string_view bytes) { name.assign(bytes); }
};

// Keys as lengths, hashes in base 58, social_id as its bytes in hex (nothing for 0).
std::ostream& operator<<(std::ostream& out, const file_data& file);

} // namespace tav
