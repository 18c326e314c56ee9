// One note of a user (a personal document with attached files). Filled by the table readers
// or read from a body by one thread, then shared read-only; `bits` is atomic.
#pragma once

#include "message/record_codec.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class file_data;

class note_data final : public record_codec<note_data>
{
public:
    // An entry may be null.
    std::vector<std::shared_ptr<file_data>> files;
    std::string category;
    std::string cipher_text;
    std::string description;
    std::string glyph;
    std::string image_hash;
    std::string name;
    std::string signature;
    std::string text;
    std::uint64_t id = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    std::uint64_t owner_id = 0;
    // 0 for a plain note.
    std::uint64_t social_id = 0;
    // Carried unchanged; no bit is named.
    std::atomic<std::uint32_t> bits{0};
    std::uint32_t color = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::uint32_t rank = 0;

    // On the wire (never reorder): id, bits, then alphabetical.
    static constexpr auto wire()
    {
        return fields<note_data, data_object>(
            non_zero(&note_data::id), &note_data::bits, &note_data::category, &note_data::cipher_text, &note_data::color,
            &note_data::created, &note_data::description, &note_data::files, &note_data::glyph,
            &note_data::image_hash, &note_data::image_height, &note_data::image_size, &note_data::image_width,
            &note_data::modified, &note_data::name, &note_data::owner_id, &note_data::rank, &note_data::signature,
            &note_data::social_id, &note_data::text);
    }

    note_data();
    ~note_data() override;

    bool encrypted() const { return !cipher_text.empty() || social_id != 0; }

    void set_category(std::string_view bytes) { category.assign(bytes); }
    void set_cipher_text(std::string_view bytes) { cipher_text.assign(bytes); }
    void set_description(std::string_view bytes) { description.assign(bytes); }
    void set_glyph(std::string_view bytes) { glyph.assign(bytes); }
    void set_image_hash(std::string_view bytes) { image_hash.assign(bytes); }
    void set_name(std::string_view bytes) { name.assign(bytes); }
    void set_signature(std::string_view bytes) { signature.assign(bytes); }
    void set_text(std::string_view bytes) { text.assign(bytes); }
    void add_file(const std::shared_ptr<file_data>& file) { files.push_back(file); }
    void add_file(std::shared_ptr<file_data>&& file) { files.push_back(std::move(file)); }
};

std::ostream& operator<<(std::ostream& out, const note_data& note);

} // namespace tav
