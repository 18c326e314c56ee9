/*
 * Prints a stored file's record for diagnosis and compiles its codec, whose behaviour comes from
 * the wire list in the class. The print order is its own and has no bearing on the wire order.
 */
#include "message/file_data.h"

#include "crypto/base58.h"
#include "message/record_text.h"
#include "message/wire_codec.h"

#include <ostream>

namespace tav {

std::ostream& operator<<(std::ostream& out, const file_data& file)
{
    // One load serves the raw number and both flags, so they agree even if another thread changes
    // the bits meanwhile: 3 prints animation 1, bits 3, owner 1. The other fields are plain
    // members and must not be written during printing.
    const std::uint32_t bits = file.bits.load();
    return out << "[file_data]\n"
               << "id: " << file.id << '\n'
               << "animation: " << bool(bits & file_data::bit_animation) << '\n'
               << "bits: " << bits << '\n'
               << "cipher_key: " << file.cipher_key.size() << '\n'
               << "cipher_text: " << file.cipher_text.size() << '\n'
               << "created: " << file.created << '\n'
               << "folder_id: " << file.folder_id << '\n'
               << "hash: " << base58_encode(file.hash) << '\n'
               << "height: " << file.height << '\n'
               << "image_hash: " << record_text::base58_or_nothing(file.image_hash) << '\n'
               << "image_height: " << file.image_height << '\n'
               << "image_size: " << file.image_size << '\n'
               << "image_width: " << file.image_width << '\n'
               << "modified: " << file.modified << '\n'
               << "name: " << file.name << '\n'
               << "owner: " << bool(bits & file_data::bit_owner) << '\n'
               << "owner_id: " << file.owner_id << '\n'
               << "size: " << file.size << '\n'
               << "social_id: " << record_text::hex_le_or_nothing(file.social_id) << '\n'
               << "width: " << file.width << '\n';
}

template class record_codec<file_data>;
// Nineteen is the base's part plus eighteen fields. A field added to the wire list changes the
// count and stops the build until this number is changed as well.
static_assert(wire_element_count<file_data> == 19, "the list holds the stated number of elements");

} // namespace tav
