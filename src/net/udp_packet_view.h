// A read-only view of one datagram from a client: 4-byte session id, 12-byte IV, sealed
// message, 16-byte tag. It holds a datagram only when its length is plausible (32 to 1,472
// bytes); the bytes stay in the receive buffer, which must outlive the view.
#pragma once

#include <cstddef>
#include <string_view>

namespace tav {

class udp_packet_view
{
public:
    // On the wire: an empty sealed message is 32 bytes; 1,472 fills an Ethernet frame.
    static constexpr std::size_t min_size = 32;
    static constexpr std::size_t max_size = 1472;
    static constexpr std::size_t session_id_size = 4;

    udp_packet_view() = default;
    udp_packet_view(std::size_t size, const void* data) { assign(size, data); }
    udp_packet_view(const void* data, std::size_t size) { assign(data, size); }

    // Takes the datagram when its length is within the limits and data is not null; a
    // refused one leaves the view as it was.
    void assign(std::size_t size, const void* data) noexcept;
    void assign(const void* data, std::size_t size) noexcept { assign(size, data); }
    void clear() noexcept
    {
        size_ = 0;
        data_ = nullptr;
    }

    std::string_view data() const noexcept { return {data_, size_}; }
    std::size_t size() const noexcept { return size_; }
    bool valid() const noexcept { return size_ != 0; }
    bool empty() const noexcept { return size_ == 0; }
    // The first 4 bytes; empty while nothing is held.
    std::string_view session_id() const noexcept { return empty() ? std::string_view() : data().substr(0, session_id_size); }

private:
    std::size_t size_ = 0;
    const char* data_ = nullptr;
};

} // namespace tav
