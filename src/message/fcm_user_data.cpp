/*
 * Turns a direct-text push payload into standalone bytes and back, and prints it. Reading goes
 * through one unpack overload that resets the record first, and encryption is not stored as a flag
 * but follows from whether the cipher key is empty.
 */
#include "message/fcm_user_data.h"

#include "message/wire_codec.h"

#include <ostream>

namespace tav {

fcm_user_data::fcm_user_data(const char* bytes, std::size_t size)
{
    unpack(bytes, size);
}

fcm_user_data::fcm_user_data(std::string_view bytes)
{
    unpack(bytes);
}

void fcm_user_data::unpack(const char* bytes, std::size_t size)
{
    // Without this reset, a read that throws midway could leave an old cipher key in place, and
    // encrypted() would answer for the earlier text.
    clear();
    wire::unpack_record(*this, bytes, size);
}

std::string fcm_user_data::serialize() const
{
    return wire::serialize_record(*this);
}

void fcm_user_data::clear()
{
    cipher_key.clear();
    cipher_text.clear();
    signature.clear();
    text.clear();
    user_hash.clear();
    user_key.clear();
    user_name.clear();
    text_id = user_id = 0;
    bits.exchange(0);
}

std::ostream& operator<<(std::ostream& out, const fcm_user_data& user)
{
    // The flag values differ from the room payload's: 0x2 prints files 0 and truncated 1 here,
    // while there it means attached files. Masks of the two classes must not be mixed.
    const std::uint8_t bits = user.bits.load();
    return out << "[fcm_user_data]\n"
               << "cipher_key: " << user.cipher_key.size() << '\n'
               << "cipher_text: " << user.cipher_text.size() << '\n'
               << "encrypted: " << user.encrypted() << '\n'
               << "files: " << bool(bits & fcm_user_data::bit_files) << '\n'
               << "signature: " << user.signature.size() << '\n'
               << "text: " << user.text.size() << '\n'
               << "text_id: " << user.text_id << '\n'
               << "truncated: " << bool(bits & fcm_user_data::bit_truncated) << '\n'
               << "user_hash: " << user.user_hash.size() << '\n'
               << "user_id: " << user.user_id << '\n'
               << "user_key: " << user.user_key.size() << '\n'
               << "user_name: " << user.user_name.size() << '\n';
}

template class record_codec<fcm_user_data>;
// Eleven is the base's part plus ten fields.
static_assert(wire_element_count<fcm_user_data> == 11, "the list holds the stated number of elements");

} // namespace tav
