// Base of the read-only views over a received handshake packet. A view accepts a packet only
// when its length lies within the packet's limits, and copies nothing: the bytes stay in
// the socket's receive buffer, which must outlive the view. One thread at a time.
#pragma once

#include "net/handshake.h"

#include <cstddef>
#include <string_view>

namespace tav {

class handshake_view
{
public:
    handshake_view() = default;
    virtual ~handshake_view() = default;

    virtual std::size_t min_size() const = 0;
    virtual std::size_t max_size() const = 0;

    // Accepts the bytes when min_size <= size <= max_size and data is not null; otherwise
    // keeps what it held.
    void assign(std::size_t size, const void* data) noexcept;
    void assign(const void* data, std::size_t size) noexcept;
    void clear() noexcept
    {
        size_ = 0;
        data_ = nullptr;
    }

    bool empty() const noexcept { return size_ == 0; }
    bool valid() const noexcept { return !empty(); }
    std::size_t size() const noexcept { return size_; }
    std::string_view data() const noexcept { return {data_, size_}; }

protected:
    // The field's bytes; empty when nothing was accepted.
    std::string_view get_field(handshake_field field) const noexcept;

private:
    std::size_t size_ = 0;
    const char* data_ = nullptr;
};

} // namespace tav
