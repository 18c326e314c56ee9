// Base of the two packets a TCP session opens with (handshake_request, handshake_response):
// an owned buffer of fixed fields followed by random padding, so that the packet length
// varies between handshakes. The buffer is zeroed before it is freed. One thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tav {

// Where a field sits in a packet. The offsets and widths are on the wire.
struct handshake_field
{
    std::size_t offset;
    std::size_t width;
};

class handshake
{
public:
    virtual ~handshake();

    handshake(const handshake&) = delete;
    handshake& operator=(const handshake&) = delete;

    // Lengths allowed for the concrete packet: the end of its fixed part, and that plus a
    // quarter, rounded down.
    virtual std::size_t min_size() const = 0;
    virtual std::size_t max_size() const = 0;

    // A fresh buffer of min_size + r bytes, r uniform in [0, max_size - min_size], the
    // padding filled with random bytes and the fixed part left for the setters. Throws
    // what allocation or the random source throws.
    void allocate();
    // Zeroes and frees the buffer.
    void clear() noexcept;

    // The whole packet, as it is sent; empty without a buffer.
    std::string_view data() const noexcept { return {buffer_.get(), size_}; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return !buffer_; }
    bool valid() const noexcept { return !empty(); }

protected:
    handshake() = default;

    // Copies a value of exactly the field's width to its offset; any other width throws
    // security_exception with the message and leaves the packet unchanged.
    void set_field(handshake_field field, std::string_view value, const char* message);
    std::string_view get_field(handshake_field field) const noexcept;

private:
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
};

} // namespace tav
