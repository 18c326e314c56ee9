/*
 * Builds an exception from a received error packet; both argument orders store the same decoded
 * byte.
 */
#include "net/socket_error_exception.h"

#include "net/socket_error_packet.h"

#include <ostream>

namespace tav {

socket_error_exception::socket_error_exception(std::size_t size, const void* data)
    : code_(decode_socket_error_packet(size, data))
{
}

socket_error_exception::socket_error_exception(const void* data, std::size_t size)
    : code_(decode_socket_error_packet(size, data))
{
}

const char* socket_error_exception::what() const noexcept
{
    // The texts are literals, so the view is null-terminated.
    std::string_view text = socket_error_text(code_);
    // For a code above 15 the view has a null data pointer, which callers of what() could not
    // print as a string.
    return text.empty() ? "" : text.data();
}

std::ostream& operator<<(std::ostream& out, const socket_error_exception& e)
{
    return out << e.what();
}

} // namespace tav
