// A socket error raised as an exception: holds one code byte, which may be any value that an
// error packet decodes to (16 to 27 included, whose text is empty).
#pragma once

#include "net/socket_error.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iosfwd>

namespace tav {

class socket_error_exception : public std::exception
{
public:
    socket_error_exception() = default;
    explicit socket_error_exception(socket_error code) : code_(static_cast<std::uint8_t>(code)) {}
    // Decodes an error packet (see decode_socket_error_packet).
    socket_error_exception(std::size_t size, const void* data);
    socket_error_exception(const void* data, std::size_t size);

    // The code's text; empty above 15.
    const char* what() const noexcept override;

    std::uint8_t get() const noexcept { return code_; }

private:
    std::uint8_t code_ = 0;
};

std::ostream& operator<<(std::ostream& out, const socket_error_exception& e);

} // namespace tav
