// Message areas: the second number of every frame header; the factory picks its maker by
// it. These values are on the wire and must never be renumbered.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace tav {

enum class data_area : std::uint16_t
{
    none = 0,
    channel = 1,
    control = 2, // named, but no message lives in it
    error = 3,   // named, but no message lives in it
    note = 4,
    room = 5,
    server = 6,
    test = 7, // named, but no message lives in it
    user = 8,
    quantum = 9,
    fcm = 10,
};

// Writes the area's name; nothing for a code without one.
// The number a header carries for the area.
constexpr std::uint16_t code(data_area value)
{
    return static_cast<std::uint16_t>(value);
}

std::ostream& operator<<(std::ostream& out, data_area area);

} // namespace tav
