/*
 * Instantiates the codec of the note record and prints a note as labelled lines of text. The wire
 * list in the header drives the codec, while the printout is written out by hand, so a new field
 * has to be added to both.
 */
#include "message/note_data.h"

#include "message/file_data.h"
#include "message/record_text.h"
#include "message/wire_codec.h"

#include "core/hex.h"

#include <ostream>

namespace tav {

note_data::note_data() = default;

note_data::~note_data() = default;

std::ostream& operator<<(std::ostream& out, const note_data& note)
{
    // cipher_text, files, signature and text appear only as their sizes, but name, description and
    // category are printed in full.
    return out << "[note_data]\n"
               << "id: " << note.id << '\n'
               << "bits: " << note.bits.load() << '\n'
               << "category: " << note.category << '\n'
               << "cipher_text: " << note.cipher_text.size() << '\n'
               << "color: " << record_text::hex_le(note.color) << '\n'
               << "created: " << note.created << '\n'
               << "description: " << note.description << '\n'
               << "files: " << note.files.size() << '\n'
               << "glyph: " << to_hex(note.glyph) << '\n'
               << "image_hash: " << record_text::base58_or_nothing(note.image_hash) << '\n'
               << "image_height: " << note.image_height << '\n'
               << "image_size: " << note.image_size << '\n'
               << "image_width: " << note.image_width << '\n'
               << "modified: " << note.modified << '\n'
               << "name: " << note.name << '\n'
               << "owner_id: " << note.owner_id << '\n'
               << "rank: " << note.rank << '\n'
               << "signature: " << note.signature.size() << '\n'
               << "social_id: " << record_text::hex_le_or_nothing(note.social_id) << '\n'
               << "text: " << note.text.size() << '\n';
}

template class record_codec<note_data>;
// The 20 fields listed in wire() and one element for the data_object base make 21.
static_assert(wire_element_count<note_data> == 21, "the list holds the stated number of elements");

} // namespace tav
