// Base of every message: the fields all messages share, the frame codec operations and the
// constructors that carry a request's identity into its response and notifications.
// Messages are created with make_shared and passed as shared pointers; one thread fills a
// message before it is shared, and only `flags` is atomic. The codec operations throw
// msgpack's insufficient_bytes, parse_error or type_error for a malformed frame, and
// msgpack's container size overflow for a string or list too long to write.
#pragma once

#include "message/data_area.h"
#include "message/data_kind.h"
#include "message/data_type.h"
#include "message/message_fwd.h"
#include "message/validator.h"
#include "message/wire_fields.h"

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class data : public validator, public std::enable_shared_from_this<data>
{
public:
    // Set by every request constructor: the sender expects an answer.
    static constexpr std::uint32_t flag_response = 0x1;

    // Milliseconds since the Unix epoch, set to now by every constructor.
    std::uint64_t timestamp;
    // Bit 0 is `flag_response`; bits 1 and up are booleans each class names for itself.
    std::atomic<std::uint32_t> flags{0};
    // Chosen by the client for a request; responses and notifies carry the request's.
    std::uint32_t id = 0;
    // Put by the sending client in every message; the receive paths check it against the
    // ban set. No constructor copies it.
    std::uint32_t sender_id = 0;
    // The frame header: fixed by the class's constructor, never by a received header.
    std::uint16_t kind = 0;
    std::uint16_t area = 0;
    std::uint16_t type = 0;
    std::uint16_t version = 1;
    // Padding block size of the frame; 0 writes no padding.
    std::uint16_t padding = 0;

    // The largest block an answer pads to, whatever its request asked: the padding hides a
    // small answer's size without making one answer cost many times what was asked.
    static constexpr std::uint16_t max_answer_padding = 1024;

    // The `data` part of every body: fixarray(5) [flags, id, sender_id, padding, timestamp].
    static constexpr auto wire()
    {
        return fields<data>(&data::flags, &data::id, &data::sender_id, &data::padding, &data::timestamp);
    }

    data();
    explicit data(std::uint16_t type);
    data(std::uint16_t type, std::uint16_t area);
    data(std::uint16_t type, std::uint16_t area, std::uint16_t kind);
    data(std::uint16_t type, std::uint16_t area, std::uint16_t kind, std::uint16_t padding);
    // Copies id, kind, area, type and padding; the copy gets its own timestamp, cleared
    // flags and sender_id 0.
    data(const data& other);
    // As the copy; a null pointer leaves the defaults.
    explicit data(const std::shared_ptr<data>& other);
    // A response or notify of `kind` to the request: its id, area and type. A response pads
    // to the request's block, at most `max_answer_padding`; a notify, which other devices
    // receive (each as one datagram), carries none of the requester's padding.
    data(const std::shared_ptr<data_request>& request, std::uint16_t kind);
    data& operator=(const data&) = delete;
    virtual ~data();

    // The whole frame: header, body and, when `padding` is set, one str of random bytes
    // that brings the frame up to the next padding block.
    virtual std::string serialize() const;
    // The body only.
    virtual void pack(message_packer& out) const = 0;
    // Reads a whole frame; the header is checked but its values are dropped.
    virtual void deserialize(std::string_view frame);
    virtual void unpack(const char* frame, std::size_t size);
    // Reads the body, positionally, into this message.
    virtual void unpack_body(const message_object& body) = 0;
    // List responses answer true when their list is empty.
    virtual bool empty() const { return false; }
    // An upper bound of the body's size, used only to reserve output buffers.
    virtual std::uint64_t packed_size() const;

    bool is_kind(data_kind value) const { return kind == code(value); }
    bool is_area(data_area value) const { return area == code(value); }
    bool is_type(data_type value) const { return type == code(value); }
    bool is_kind(std::uint16_t value) const { return kind == value; }
    bool is_area(std::uint16_t value) const { return area == value; }
    bool is_type(std::uint16_t value) const { return type == value; }
    bool is_version(std::uint16_t value) const { return version == value; }
    bool has_flag(std::uint32_t mask) const { return (flags.load() & mask) == mask; }
    // One atomic step, so that threads setting other bits are not lost.
    void set_flag(std::uint32_t mask, bool value);
};

// "area_type_kind_version", then " (response)" when the response flag is set.
std::ostream& operator<<(std::ostream& out, const data& message);
// Writes nothing for a null pointer.
template <std::derived_from<data> M>
std::ostream& operator<<(std::ostream& out, const std::shared_ptr<M>& message)
{
    if (message)
        out << static_cast<const data&>(*message);
    return out;
}

} // namespace tav
