// Message kinds: the first number of every frame header. These values are on the wire and
// must never be renumbered.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace tav {

enum class data_kind : std::uint16_t
{
    none = 0,
    request = 1,
    response = 2,
    notify = 3,
};

// Writes the kind's name; nothing for a code without one.
// The number a header carries for the kind.
constexpr std::uint16_t code(data_kind value)
{
    return static_cast<std::uint16_t>(value);
}

std::ostream& operator<<(std::ostream& out, data_kind kind);

} // namespace tav
