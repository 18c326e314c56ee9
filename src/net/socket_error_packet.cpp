/*
 * Hides an error code in a short run of random bytes and reads it back as their sum modulo 28.
 * Making a packet draws the bytes first and then shifts only the first one until the sum fits.
 */
#include "net/socket_error_packet.h"

#include "crypto/random.h"

namespace tav {

namespace {

constexpr unsigned modulus = 28;

unsigned byte_sum(const unsigned char* bytes, std::size_t size) noexcept
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum = (sum + bytes[i]) % modulus;
    return sum;
}

} // namespace

std::string make_socket_error_packet(socket_error code)
{
    std::string packet = random_string(socket_error_packet_min_size, socket_error_packet_max_size);
    set_socket_error_packet_code(packet, code);
    return packet;
}

void set_socket_error_packet_code(std::string& packet, socket_error code) noexcept
{
    // The lower bound also protects the access to packet[0] below.
    if (packet.size() < socket_error_packet_min_size || packet.size() > socket_error_packet_max_size)
        return;
    const int wanted = static_cast<int>(code) % modulus;
    const int sum = static_cast<int>(byte_sum(reinterpret_cast<const unsigned char*>(packet.data()), packet.size()));
    if (sum != wanted) {
        // Moving the first byte by (wanted - sum) +/- 28 keeps it within 0 to 255 and sets
        // the remainder of the sum to the code.
        int first = static_cast<unsigned char>(packet[0]);
        // wanted - sum lies within -27 to 27, so the step is upward below 128 and downward from
        // there on. For the single byte 200 and code 15, the sum is 4 and the byte becomes 200 +
        // 11 - 28 = 183, which leaves 15.
        first += first < 128 ? wanted - sum + static_cast<int>(modulus) : wanted - sum - static_cast<int>(modulus);
        packet[0] = static_cast<char>(static_cast<unsigned char>(first));
    }
}

std::uint8_t decode_socket_error_packet(std::size_t size, const void* data) noexcept
{
    if (data == nullptr || size < socket_error_packet_min_size || size > socket_error_packet_max_size)
        return 0;
    return static_cast<std::uint8_t>(byte_sum(static_cast<const unsigned char*>(data), size));
}

std::uint8_t decode_socket_error_packet(const void* data, std::size_t size) noexcept
{
    return decode_socket_error_packet(size, data);
}

} // namespace tav
