// Error packets: 1 to 27 random bytes whose byte sum modulo 28 is a socket_error code. They
// are sent in clear in place of a reply; their length alone tells them from an encrypted
// message (never under 28 bytes) and from the handshake packets. The layout is on the wire.
#pragma once

#include "net/socket_error.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tav {

inline constexpr std::size_t socket_error_packet_min_size = 1;
inline constexpr std::size_t socket_error_packet_max_size = 27;

// A fresh packet of random length carrying the code. Throws what the random source throws.
std::string make_socket_error_packet(socket_error code);
// Turns 1 to 27 given bytes into a packet for the code by adjusting the first byte; other
// lengths are left alone.
void set_socket_error_packet_code(std::string& bytes, socket_error code) noexcept;

// The byte sum modulo 28; 0 (None) for a null pointer or a size outside 1 to 27. Values 16
// to 27 are passed on as they are.
std::uint8_t decode_socket_error_packet(std::size_t size, const void* data) noexcept;
std::uint8_t decode_socket_error_packet(const void* data, std::size_t size) noexcept;

} // namespace tav
