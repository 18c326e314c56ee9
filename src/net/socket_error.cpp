/*
 * Turns socket error values into their texts and into Boost.System error codes of the socket_error
 * category.
 */
#include "net/socket_error.h"

#include "net/socket_error_category.h"

#include <array>
#include <ostream>

namespace tav {

namespace {

// Indexed by the numeric value of the code, so the order must follow the enum: texts[15] is
// "Invalid Size".
constexpr std::array<std::string_view, 16> texts = {
    "None",
    "Error",
    "Exception",
    "Invalid",
    "Invalid Access",
    "Invalid Data",
    "Invalid Decryption",
    "Invalid Encryption",
    "Invalid Hash",
    "Invalid Key",
    "Invalid Notify",
    "Invalid Request",
    "Invalid Response",
    "Invalid Session",
    "Invalid Signature",
    "Invalid Size",
};

} // namespace

std::string_view socket_error_text(std::uint8_t code) noexcept
{
    // The bound matters because decoded packets can carry 16 to 27, past the table's end.
    return code < texts.size() ? texts[code] : std::string_view();
}

boost::system::error_code make_error_code(socket_error code) noexcept
{
    return {static_cast<int>(code), socket_error_category::instance()};
}

std::ostream& operator<<(std::ostream& out, socket_error code)
{
    return out << socket_error_text(static_cast<std::uint8_t>(code));
}

} // namespace tav
