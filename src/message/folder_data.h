// One room folder as clients see it. Filled by the table readers or read from a body by
// one thread, then shared read-only; `bits` is atomic.
#pragma once

#include "message/record_codec.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class folder_data final : public record_codec<folder_data>
{
public:
    static constexpr std::uint32_t bit_owner = 0x1; // the asking user owns the folder

    std::string image_hash;
    std::string name;
    std::uint64_t id = 0;
    std::uint64_t created = 0;
    // The parent folder; 0 at the top level.
    std::uint64_t folder_id = 0;
    std::uint64_t modified = 0;
    std::uint64_t owner_id = 0;
    // The folder queries do not select it, so it is normally 0.
    std::uint64_t size = 0;
    std::uint64_t social_id = 0;
    std::atomic<std::uint32_t> bits{0};
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;

    // On the wire (never reorder): id, bits, then alphabetical.
    static constexpr auto wire()
    {
        return fields<folder_data, data_object>(non_zero(&folder_data::id), &folder_data::bits, &folder_data::created,
                                                &folder_data::folder_id, &folder_data::image_hash,
                                                &folder_data::image_height, &folder_data::image_size,
                                                &folder_data::image_width, &folder_data::modified,
                                                not_empty(&folder_data::name), &folder_data::owner_id, &folder_data::size,
                                                &folder_data::social_id);
    }

    bool encrypted() const { return social_id != 0; }

    void set_image_hash(std::string_view bytes) { image_hash.assign(bytes); }
    void set_name(std::string_view bytes) { name.assign(bytes); }
};

// image_size is not printed.
std::ostream& operator<<(std::ostream& out, const folder_data& folder);

} // namespace tav
