/*
 * Owns a packet's bytes: allocate makes the buffer and its random tail, set_field and get_field
 * reach into it within bounds, and clear wipes it before freeing. allocate must come before
 * set_field.
 */
#include "net/handshake.h"

#include "core/security_exception.h"
#include "crypto/random.h"

#include <cstring>
#include <stdexcept>

#include <sodium/utils.h>

namespace tav {

handshake::~handshake()
{
    clear();
}

void handshake::allocate()
{
    clear();
    const std::size_t min = min_size();
    std::string padding = random_string(0, max_size() - min);
    auto buffer = std::make_unique_for_overwrite<char[]>(min + padding.size());
    std::memcpy(buffer.get() + min, padding.data(), padding.size());
    // The members are set only after the steps that can throw, so a failed allocate leaves an
    // empty packet.
    buffer_ = std::move(buffer);
    size_ = min + padding.size();
}

void handshake::clear() noexcept
{
    // A call the compiler keeps before the free, and no byte loop: a packet is up to 13 KB.
    if (buffer_)
        sodium_memzero(buffer_.get(), size_);
    buffer_.reset();
    size_ = 0;
}

void handshake::set_field(handshake_field field, std::string_view value, const char* message)
{
    if (value.size() != field.width)
        throw security_exception(message);
    if (!buffer_ || field.offset + field.width > size_)
        throw std::logic_error("handshake packet without buffer");
    std::memcpy(buffer_.get() + field.offset, value.data(), value.size());
}

std::string_view handshake::get_field(handshake_field field) const noexcept
{
    if (!buffer_ || field.offset + field.width > size_)
        return {};
    // The view points into the buffer and dangles after clear or another allocate.
    return {buffer_.get() + field.offset, field.width};
}

} // namespace tav
