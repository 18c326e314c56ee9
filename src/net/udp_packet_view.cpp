/*
 * Points the view at a datagram without copying it, after checking pointer and length.
 */
#include "net/udp_packet_view.h"

namespace tav {

void udp_packet_view::assign(std::size_t size, const void* data) noexcept
{
    if (data != nullptr && size >= min_size && size <= max_size) {
        size_ = size;
        data_ = static_cast<const char*>(data);
    }
}

} // namespace tav
