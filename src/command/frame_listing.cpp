#include "command/frame_listing.h"

#include "message/data.h"
#include "net/tcp_async_socket.h"

namespace tav {

namespace {

// A list's own header (array32) beside the bounds of its records.
constexpr std::uint64_t list_header_bytes = 5;
// The str32 header of the padding beside its random bytes.
constexpr std::uint64_t padding_header_bytes = 5;

} // namespace

std::uint64_t listing_room(const data& response, std::size_t lists)
{
    // The serialized form already holds some padding; a frame's own may be up to a block.
    const std::uint64_t used = response.serialize().size() + padding_header_bytes + response.padding +
                               list_header_bytes * lists;
    constexpr std::uint64_t frame_bytes = tcp_async_socket::max_message_size;
    return used < frame_bytes ? frame_bytes - used : 0;
}

} // namespace tav
