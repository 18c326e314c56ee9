// Ring elements of the post-quantum schemes travel as little-endian bit strings of fixed-width
// fields: field i occupies bits [i * bits, (i + 1) * bits). These two templates are the one
// place that lays them out; the callers map coefficients to fields and back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav {

// Writes count * bits / 8 bytes; field(value) is masked to its width.
template <unsigned int bits, class value_type, std::size_t count, class to_field>
void pack_bits(std::uint8_t* out, const value_type (&values)[count], to_field field)
{
    static_assert(bits >= 1 && bits <= 24 && count * bits % 8 == 0);
    constexpr std::uint64_t mask = (std::uint64_t(1) << bits) - 1;
    std::uint64_t pending = 0;
    unsigned int filled = 0;
    for (const auto& value : values) {
        pending |= (static_cast<std::uint64_t>(field(value)) & mask) << filled;
        filled += bits;
        while (filled >= 8) {
            *out++ = static_cast<std::uint8_t>(pending);
            pending >>= 8;
            filled -= 8;
        }
    }
}

// Reads count * bits / 8 bytes; value(field) turns each field back into a coefficient.
template <unsigned int bits, class value_type, std::size_t count, class from_field>
void unpack_bits(value_type (&values)[count], const std::uint8_t* in, from_field value)
{
    static_assert(bits >= 1 && bits <= 24 && count * bits % 8 == 0);
    constexpr std::uint64_t mask = (std::uint64_t(1) << bits) - 1;
    std::uint64_t pending = 0;
    unsigned int filled = 0;
    for (auto& v : values) {
        while (filled < bits) {
            pending |= std::uint64_t(*in++) << filled;
            filled += 8;
        }
        v = static_cast<value_type>(value(static_cast<std::uint32_t>(pending & mask)));
        pending >>= bits;
        filled -= bits;
    }
}

} // namespace tav
