// Outcome codes of every socket operation, carried in error codes of the "socket_error"
// category. None (0) reads as success, every other value as failure. The values travel
// inside error packets: never renumber them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace tav {

enum class socket_error : std::uint8_t
{
    none = 0,
    error = 1,
    exception = 2,
    invalid = 3,
    invalid_access = 4,
    invalid_data = 5,
    invalid_decryption = 6,
    invalid_encryption = 7,
    invalid_hash = 8,
    invalid_key = 9,
    invalid_notify = 10,
    invalid_request = 11,
    invalid_response = 12,
    invalid_session = 13,
    invalid_signature = 14,
    invalid_size = 15,
};

// The code's text ("Invalid Size" for 15); empty for a value above 15.
std::string_view socket_error_text(std::uint8_t code) noexcept;

// The error code holding the value in the socket_error category, so that
// `boost::system::error_code ec = socket_error::invalid_size;` works and `ec.value()` is 15.
// It converts to a std::error_code where one is wanted.
boost::system::error_code make_error_code(socket_error code) noexcept;

// Writes the code's text; nothing for a value above 15.
std::ostream& operator<<(std::ostream& out, socket_error code);

} // namespace tav

template <>
struct boost::system::is_error_code_enum<tav::socket_error> : std::true_type
{
};
