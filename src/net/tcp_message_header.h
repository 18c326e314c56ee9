// The length prefix of every frame on a TCP connection: 4 bytes, big-endian, followed by
// that many payload bytes. A length must lie in 1 to max_size; readers test it before they
// allocate for the payload. The layout and the limit are on the wire: never change them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class tcp_message_header
{
public:
    static constexpr std::size_t header_size() noexcept { return 4; }
    static constexpr std::uint32_t max_size() noexcept { return 0x100000; }

    static constexpr bool valid(std::uint64_t n) noexcept { return n >= 1 && n <= max_size(); }
    static constexpr bool invalid(std::uint64_t n) noexcept { return !valid(n); }

    void clear() noexcept { size = 0; }
    void set(std::uint32_t value) noexcept { size = value; }
    void set(std::int32_t value) noexcept { size = static_cast<std::uint32_t>(value); }
    bool empty() const noexcept { return size == 0; }
    bool valid() const noexcept { return valid(size); }
    bool invalid() const noexcept { return !valid(); }

    // The 4-byte big-endian form.
    std::string to_string() const { return to_string(size); }
    static std::string to_string(std::uint32_t value);

    // Takes the size from the first 4 bytes (further bytes are ignored). Throws
    // std::runtime_error "Invalid TCP message header size!" for fewer than 4 bytes.
    void assign(std::string_view bytes);

    // The big-endian value of exactly 4 bytes; 0 for any other n or a null pointer.
    static std::uint32_t parse(const void* data, std::size_t n) noexcept;
    // The value of the first 4 bytes when n is 4 and the text holds at least n bytes; else 0.
    static std::uint32_t parse(const std::string& bytes, std::size_t n) noexcept;

    std::uint32_t size = 0;
};

// Read and write the 4 big-endian bytes. A short input sets the stream's fail state and
// leaves the size unchanged.
std::istream& operator>>(std::istream& in, tcp_message_header& header);
std::ostream& operator<<(std::ostream& out, const tcp_message_header& header);

} // namespace tav
