/*
 * Moves a voice packet to and from MessagePack through the generic record codec; both byte
 * constructors and later reads share one unpack path.
 */
#include "message/voip_data.h"

#include "message/wire_codec.h"

#include <ostream>

namespace tav {

voip_data::voip_data(const char* bytes, std::size_t size)
{
    unpack(bytes, size);
}

voip_data::voip_data(std::string_view bytes)
{
    unpack(bytes);
}

void voip_data::unpack(const char* bytes, std::size_t size)
{
    // A shorter array leaves its missing trailing fields untouched, so a reused record would
    // otherwise keep the previous packet's values.
    clear();
    wire::unpack_record(*this, bytes, size);
}

std::string voip_data::serialize() const
{
    return wire::serialize_record(*this);
}

void voip_data::clear()
{
    bits.exchange(0);
    data.clear();
    sequence = 0;
    timestamp = 0;
    user_id = 0;
}

std::ostream& operator<<(std::ostream& out, const voip_data& voip)
{
    // One load keeps the three printed flags consistent with each other.
    const std::uint32_t bits = voip.bits.load();
    return out << "[voip_data]\n"
               << "bit_encrypted: " << bool(bits & voip_data::bit_encrypted) << '\n'
               << "bit_input_muted: " << bool(bits & voip_data::bit_input_muted) << '\n'
               << "bit_output_muted: " << bool(bits & voip_data::bit_output_muted) << '\n'
               << "data: " << voip.data.size() << '\n'
               << "sequence: " << voip.sequence << '\n'
               << "timestamp: " << voip.timestamp << '\n'
               << "user_id: " << voip.user_id << '\n';
}

// The codec's member bodies live in wire_codec.h, which other headers must not include, so they
// are instantiated here.
template class record_codec<voip_data>;
static_assert(wire_element_count<voip_data> == 6, "the list holds the stated number of elements");

} // namespace tav
