#include "net/handshake_view.h"

namespace tav {

void handshake_view::assign(std::size_t size, const void* data) noexcept
{
    // A null pointer is refused too: an accepted view must be readable.
    if (data != nullptr && size >= min_size() && size <= max_size()) {
        size_ = size;
        data_ = static_cast<const char*>(data);
    }
}

void handshake_view::assign(const void* data, std::size_t size) noexcept
{
    assign(size, data);
}

std::string_view handshake_view::get_field(handshake_field field) const noexcept
{
    if (data_ == nullptr || field.offset + field.width > size_)
        return {};
    return {data_ + field.offset, field.width};
}

} // namespace tav
