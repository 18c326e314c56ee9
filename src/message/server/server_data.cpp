/*
 * Prints the server's record as labelled lines of text and instantiates its wire codec. The flag
 * word is read once and shown both raw and as separate muted and secret lines, while the icon and
 * image hashes are turned from raw bytes into base 58.
 */
#include "message/server/server_data.h"

#include "message/record_text.h"
#include "message/wire_codec.h"

#include <ostream>

namespace tav {

std::ostream& operator<<(std::ostream& out, const server_data& server)
{
    // Read once so that the three lines built from it cannot disagree. A value of 3 prints muted 1
    // and secret 1.
    const std::uint32_t bits = server.bits.load();
    // The version prints as its packed number: 1.2.0 appears as 16908288. A dsa or kem code of 1
    // comes out as the control byte 1, not the digit.
    return out << "[server_data]\n"
               << "bits: " << bits << '\n'
               << "created: " << server.created << '\n'
               << "description: " << server.description << '\n'
               << "dsa: " << static_cast<char>(server.dsa) << '\n'
               << "icon_hash: " << record_text::base58_or_nothing(server.icon_hash) << '\n'
               << "icon_height: " << server.icon_height << '\n'
               << "icon_size: " << server.icon_size << '\n'
               << "icon_width: " << server.icon_width << '\n'
               << "image_hash: " << record_text::base58_or_nothing(server.image_hash) << '\n'
               << "image_height: " << server.image_height << '\n'
               << "image_size: " << server.image_size << '\n'
               << "image_width: " << server.image_width << '\n'
               << "kem: " << static_cast<char>(server.kem) << '\n'
               << "modified: " << server.modified << '\n'
               << "motd: " << server.motd << '\n'
               << "muted: " << bool(bits & server_data::bit_muted) << '\n'
               << "name: " << server.name << '\n'
               << "secret: " << bool(bits & server_data::bit_secret) << '\n'
               << "started: " << server.started << '\n'
               << "version: " << server.version << '\n';
}

template class record_codec<server_data>;
// The 18 members in wire() plus one inherited element.
static_assert(wire_element_count<server_data> == 19, "the list holds the stated number of elements");

} // namespace tav
