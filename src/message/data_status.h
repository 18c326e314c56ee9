// Response status: the byte every response carries; 0 is success, every other value names
// why a request was refused or failed. These values are on the wire and must never be
// renumbered; 6 is reserved.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace tav {

enum class data_status : std::uint8_t
{
    none = 0,
    error = 1,
    exception = 2,
    invalid_access = 3,
    invalid_hash = 4,
    invalid_key = 5,
    invalid_limit = 7,
    invalid_object = 8,
    invalid_request = 9,
    invalid_response = 10,
    invalid_session = 11,
    invalid_signature = 12,
    invalid_file = 13,
    invalid_sql = 14,
    invalid_timestamp = 15,
    invalid_version = 16,
};

// The status's byte on the wire.
constexpr std::uint8_t code(data_status value)
{
    return static_cast<std::uint8_t>(value);
}

// Writes the status's name ("Invalid Access"); nothing for a code without one.
std::ostream& operator<<(std::ostream& out, data_status status);

} // namespace tav
