/*
 * Converts frame lengths to and from 4 big-endian bytes with shifts, so the host's byte order does
 * not matter. The readers share big_endian but treat short input differently: assign throws, parse
 * returns 0, which valid refuses, and the stream operator keeps the old size.
 */
#include "net/tcp_message_header.h"

#include <istream>
#include <ostream>
#include <stdexcept>

namespace tav {

namespace {

std::uint32_t big_endian(const unsigned char* b) noexcept
{
    // Bytes 00 01 00 02 give 65536 + 2 = 65538. Unsigned input keeps a byte such as 0xFF from
    // being sign-extended.
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
}

} // namespace

std::string tcp_message_header::to_string(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

void tcp_message_header::assign(std::string_view bytes)
{
    if (bytes.size() < header_size())
        throw std::runtime_error("Invalid TCP message header size!");
    size = big_endian(reinterpret_cast<const unsigned char*>(bytes.data()));
}

std::uint32_t tcp_message_header::parse(const void* data, std::size_t n) noexcept
{
    if (data == nullptr || n != header_size())
        return 0;
    return big_endian(static_cast<const unsigned char*>(data));
}

std::uint32_t tcp_message_header::parse(const std::string& bytes, std::size_t n) noexcept
{
    if (n != header_size() || bytes.size() < n)
        return 0;
    return big_endian(reinterpret_cast<const unsigned char*>(bytes.data()));
}

std::istream& operator>>(std::istream& in, tcp_message_header& header)
{
    // Filled first, so that a partial read never reaches the header's size.
    char bytes[4];
    if (in.read(bytes, sizeof bytes))
        header.size = big_endian(reinterpret_cast<const unsigned char*>(bytes));
    return in;
}

std::ostream& operator<<(std::ostream& out, const tcp_message_header& header)
{
    std::string bytes = header.to_string();
    return out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace tav
