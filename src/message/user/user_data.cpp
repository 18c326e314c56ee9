/*
 * Prints a user record as labelled lines and instantiates the record's codec, whose field list is
 * wire() in the header. The printed order is separate from that list, so changing it leaves the
 * wire format untouched.
 */
#include "message/user/user_data.h"

#include "core/hex.h"
#include "crypto/base58.h"
#include "message/record_text.h"
#include "message/role_data.h"
#include "message/wire_codec.h"

#include <ostream>

namespace tav {

user_data::user_data() = default;

user_data::~user_data() = default;

std::ostream& operator<<(std::ostream& out, const user_data& user)
{
    // Read once, so that the number and the three flags taken from it agree even if another thread
    // changes the atomic meanwhile: bits 5 prints active 1, muted 0, owner 1.
    const std::uint32_t bits = user.bits.load();
    // avatar is a uint8_t, which a stream would write as a character, so it is widened first.
    return out << "[user_data]\n"
               << "id: " << user.id << '\n'
               << "bits: " << bits << '\n'
               << "active: " << bool(bits & user_data::bit_active) << '\n'
               << "avatar: " << unsigned(user.avatar) << '\n'
               << "created: " << user.created << '\n'
               << "dilithium_public_key: " << to_hex(user.dilithium_public_key) << '\n'
               << "ed25519_public_key: " << to_hex(user.ed25519_public_key) << '\n'
               << "hash: " << base58_encode(user.hash) << '\n'
               << "image_hash: " << record_text::base58_or_nothing(user.image_hash) << '\n'
               << "image_height: " << user.image_height << '\n'
               << "image_size: " << user.image_size << '\n'
               << "image_width: " << user.image_width << '\n'
               << "kyber_public_key: " << to_hex(user.kyber_public_key) << '\n'
               << "last_read_id: " << user.last_read_id << '\n'
               << "modified: " << user.modified << '\n'
               << "muted: " << bool(bits & user_data::bit_muted) << '\n'
               << "name: " << user.name << '\n'
               << "owner: " << bool(bits & user_data::bit_owner) << '\n'
               << "roles: " << user.roles.size() << '\n'
               << "unread: " << user.unread << '\n';
}

template class record_codec<user_data>;
// Seventeen fields plus one element for the data_object base; a field added to wire() must raise
// this number.
static_assert(wire_element_count<user_data> == 18, "the list holds the stated number of elements");

} // namespace tav
