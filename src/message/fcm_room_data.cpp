/*
 * Turns a room push payload into standalone bytes and back, and prints it for diagnosis. Both
 * reading constructors end in the pointer and size form of unpack, which empties the record before
 * decoding into it, so a reused object starts out like a new one.
 */
#include "message/fcm_room_data.h"

#include "message/wire_codec.h"

#include <ostream>

namespace tav {

fcm_room_data::fcm_room_data(const char* bytes, std::size_t size)
{
    unpack(bytes, size);
}

fcm_room_data::fcm_room_data(std::string_view bytes)
{
    unpack(bytes);
}

void fcm_room_data::unpack(const char* bytes, std::size_t size)
{
    // Must come before the read: if decoding throws partway, no value of the earlier record is
    // left behind. A new field needs its line in clear() too.
    clear();
    wire::unpack_record(*this, bytes, size);
}

std::string fcm_room_data::serialize() const
{
    return wire::serialize_record(*this);
}

void fcm_room_data::clear()
{
    room_name.clear();
    signature.clear();
    text.clear();
    user_hash.clear();
    user_key.clear();
    user_name.clear();
    channel_id = room_id = social_id = text_id = 0;
    bits.exchange(0);
}

std::ostream& operator<<(std::ostream& out, const fcm_room_data& room)
{
    // Loaded once so that the three flags come from the same moment: 0x5 prints anonymous 1, files
    // 0, truncated 1.
    const std::uint8_t bits = room.bits.load();
    return out << "[fcm_room_data]\n"
               << "anonymous: " << bool(bits & fcm_room_data::bit_anonymous) << '\n'
               << "channel_id: " << room.channel_id << '\n'
               << "encrypted: " << room.encrypted() << '\n'
               << "files: " << bool(bits & fcm_room_data::bit_files) << '\n'
               << "room_id: " << room.room_id << '\n'
               << "room_name: " << room.room_name.size() << '\n'
               << "signature: " << room.signature.size() << '\n'
               << "social_id: " << room.social_id << '\n'
               << "text: " << room.text.size() << '\n'
               << "text_id: " << room.text_id << '\n'
               << "truncated: " << bool(bits & fcm_room_data::bit_truncated) << '\n'
               << "user_hash: " << room.user_hash.size() << '\n'
               << "user_key: " << room.user_key.size() << '\n'
               << "user_name: " << room.user_name.size() << '\n';
}

template class record_codec<fcm_room_data>;
// Twelve is the base's part plus eleven fields.
static_assert(wire_element_count<fcm_room_data> == 12, "the list holds the stated number of elements");

} // namespace tav
