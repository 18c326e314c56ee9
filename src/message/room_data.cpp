/*
 * Prints a room as labelled lines of text and instantiates its wire codec. The printer reads the
 * atomic flag word once and the other members directly, turning the image hash into base 58 and
 * the glyph bytes into hex. Its order is for reading only and is independent of the wire order
 * that wire() sets.
 */
#include "message/room_data.h"

#include "core/hex.h"
#include "message/record_text.h"
#include "message/wire_codec.h"

#include <ostream>

namespace tav {

std::ostream& operator<<(std::ostream& out, const room_data& room)
{
    // One load serves the bits, muted and owner lines, so they agree even if another thread
    // changes the flags meanwhile. A value of 2 prints muted 1 and owner 0.
    const std::uint32_t bits = room.bits.load();
    return out << "[room_data]\n"
               << "id: " << room.id << '\n'
               << "bits: " << bits << '\n'
               << "category: " << room.category << '\n'
               << "color: " << record_text::hex_le(room.color) << '\n'
               << "created: " << room.created << '\n'
               << "description: " << room.description << '\n'
               << "glyph: " << to_hex(room.glyph) << '\n'
               << "image_hash: " << record_text::base58_or_nothing(room.image_hash) << '\n'
               << "image_height: " << room.image_height << '\n'
               << "image_size: " << room.image_size << '\n'
               << "image_width: " << room.image_width << '\n'
               << "last_read_id: " << room.last_read_id << '\n'
               << "modified: " << room.modified << '\n'
               << "muted: " << bool(bits & room_data::bit_muted) << '\n'
               << "name: " << room.name << '\n'
               << "owner: " << bool(bits & room_data::bit_owner) << '\n'
               << "owner_id: " << room.owner_id << '\n'
               << "rank: " << room.rank << '\n'
               << "social_id: " << record_text::hex_le_or_nothing(room.social_id) << '\n'
               << "status: " << static_cast<char>(room.status) << '\n'
               << "type: " << static_cast<char>(room.type) << '\n'
               << "unread: " << room.unread << '\n'
               << "unread_mentions: " << room.unread_mentions << '\n';
}

template class record_codec<room_data>;
// The 22 members listed in wire() plus one inherited element. A field added there without a new
// count stops the build; two swapped fields do not.
static_assert(wire_element_count<room_data> == 23, "the list holds the stated number of elements");

} // namespace tav
