/*
 * Prints a room folder's record for diagnosis and compiles its codec. The output is no full
 * picture of the wire form, since image_size is packed but not printed.
 */
#include "message/folder_data.h"

#include "message/record_text.h"
#include "message/wire_codec.h"

#include <ostream>

namespace tav {

std::ostream& operator<<(std::ostream& out, const folder_data& folder)
{
    // A single load keeps the raw number and the owner flag consistent: bits 1 prints owner 1,
    // bits 2 prints owner 0.
    const std::uint32_t bits = folder.bits.load();
    return out << "[folder_data]\n"
               << "id: " << folder.id << '\n'
               << "bits: " << bits << '\n'
               << "created: " << folder.created << '\n'
               << "folder_id: " << folder.folder_id << '\n'
               << "image_hash: " << record_text::base58_or_nothing(folder.image_hash) << '\n'
               << "image_height: " << folder.image_height << '\n'
               << "image_width: " << folder.image_width << '\n'
               << "modified: " << folder.modified << '\n'
               << "name: " << folder.name << '\n'
               << "owner: " << bool(bits & folder_data::bit_owner) << '\n'
               << "owner_id: " << folder.owner_id << '\n'
               << "social_id: " << record_text::hex_le_or_nothing(folder.social_id) << '\n'
               << "size: " << folder.size << '\n';
}

template class record_codec<folder_data>;
// Fourteen is the base's part plus thirteen fields, image_size among them.
static_assert(wire_element_count<folder_data> == 14, "the list holds the stated number of elements");

} // namespace tav
