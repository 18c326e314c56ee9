/*
 * Prints a channel record as one `name: value` line per field and instantiates its wire codec. The
 * printed order is its own and does not follow `wire()`, so a new field has to be added in both
 * places. The role, room and user lists go on the wire but not into the text.
 */
#include "message/channel_data.h"

#include "core/hex.h"
#include "message/record_text.h"
#include "message/role_data.h"
#include "message/room_data.h"
#include "message/user/user_data.h"
#include "message/wire_codec.h"

#include <ostream>

namespace tav {

channel_data::channel_data() = default;

channel_data::~channel_data() = default;

std::ostream& operator<<(std::ostream& out, const channel_data& channel)
{
    // Loaded once, so that the raw number and the three flags below agree even if another thread
    // changes `bits` meanwhile. Bits 5 prints owner 1, secret 1 and muted 0.
    const std::uint32_t bits = channel.bits.load();
    return out << "[channel_data]\n"
               << "id: " << channel.id << '\n'
               << "bits: " << bits << '\n'
               << "category: " << channel.category << '\n'
               << "color: " << record_text::hex_le(channel.color) << '\n'
               << "created: " << channel.created << '\n'
               << "description: " << channel.description << '\n'
               << "glyph: " << to_hex(channel.glyph) << '\n'
               << "image_hash: " << record_text::base58_or_nothing(channel.image_hash) << '\n'
               << "image_height: " << channel.image_height << '\n'
               << "image_size: " << channel.image_size << '\n'
               << "image_width: " << channel.image_width << '\n'
               << "last_read_id: " << channel.last_read_id << '\n'
               << "modified: " << channel.modified << '\n'
               << "muted: " << bool(bits & channel_data::bit_muted) << '\n'
               << "name: " << channel.name << '\n'
               << "owner: " << bool(bits & channel_data::bit_owner) << '\n'
               << "owner_id: " << channel.owner_id << '\n'
               << "rank: " << channel.rank << '\n'
               << "secret: " << bool(bits & channel_data::bit_secret) << '\n'
               << "unread: " << channel.unread << '\n';
}

template class record_codec<channel_data>;
// One base part plus the 20 fields listed in `wire()`.
static_assert(wire_element_count<channel_data> == 21, "the list holds the stated number of elements");

} // namespace tav
