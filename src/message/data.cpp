/*
 * Builds messages and turns them into frames and back. The constructors stamp the current time
 * and, given a request, take over its identity so that the answer can be matched to it. Writing
 * puts the header, the body and optional padding into one string; reading takes the header and
 * then the body from the same buffer. The body itself is left to the derived class through `pack`
 * and `unpack_body`.
 */
#include "message/data.h"

#include "core/clock.h"
#include "crypto/random.h"
#include "message/atomic_bits.h"
#include "message/data_area.h"
#include "message/data_header.h"
#include "message/data_kind.h"
#include "message/data_request.h"
#include "message/data_type.h"
#include "message/wire_codec.h"

#include <algorithm>
#include <ostream>

namespace tav {

namespace {

// The largest header: fixarray(4) of four uint16.
constexpr std::uint64_t max_header_bytes = 13;

std::uint64_t now()
{
    return static_cast<std::uint64_t>(system_milliseconds());
}

// Random bytes that take the frame up to, never past, the next multiple of the block; a
// frame that already ends on one still gets between 1 and a whole block.
void append_padding(std::string& frame, std::uint16_t block)
{
    const std::uint64_t n = frame.size();
    // The block must not be 0, which serialize() checks before the call. With block 64, a frame of
    // 100 bytes gives 28 and one of 128 bytes gives 64.
    const std::uint64_t room = n < block ? block - n : block - n % block;
    const std::string bytes = random_string(1, room);
    message_packer out(frame);
    out.pack_str(static_cast<std::uint32_t>(bytes.size()));
    out.pack_str_body(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// The padding a message made from a request takes from it.
std::uint16_t padding_from_request(std::uint16_t requested, std::uint16_t kind)
{
    if (kind == code(data_kind::notify))
        return 0;
    // A request asking for 4096 gets 1024; one asking for 256 keeps 256.
    return std::min(requested, data::max_answer_padding);
}

} // namespace

data::data() : timestamp(now()) {}

data::data(std::uint16_t type) : timestamp(now()), type(type) {}

data::data(std::uint16_t type, std::uint16_t area) : timestamp(now()), area(area), type(type) {}

data::data(std::uint16_t type, std::uint16_t area, std::uint16_t kind)
    : timestamp(now()), kind(kind), area(area), type(type)
{
}

data::data(std::uint16_t type, std::uint16_t area, std::uint16_t kind, std::uint16_t padding)
    : timestamp(now()), kind(kind), area(area), type(type), padding(padding)
{
}

// The version is not taken over either and starts again at 1.
data::data(const data& other)
    : validator(),
      std::enable_shared_from_this<data>(),
      timestamp(now()),
      id(other.id),
      kind(other.kind),
      area(other.area),
      type(other.type),
      padding(other.padding)
{
}

data::data(const std::shared_ptr<data>& other) : timestamp(now())
{
    if (other) {
        id = other->id;
        kind = other->kind;
        area = other->area;
        type = other->type;
        padding = other->padding;
    }
}

data::data(const std::shared_ptr<data_request>& request, std::uint16_t kind) : timestamp(now()), kind(kind)
{
    // A null request still leaves the given kind set, with id, area, type and padding at 0.
    if (request) {
        id = request->id;
        area = request->area;
        type = request->type;
        padding = padding_from_request(request->padding, kind);
    }
}

data::~data() = default;

std::string data::serialize() const
{
    std::string frame;
    // This reserves capacity only, to spare the string from growing while it is packed; the
    // frame's length comes from what is written.
    frame.reserve(packed_size() + padding + max_header_bytes);
    message_packer out(frame);
    data_header(*this).msgpack_pack(out);
    pack(out);
    // Padding has to come last, since its length is worked out from the size of the header and
    // body already in the frame.
    if (padding != 0)
        append_padding(frame, padding);
    return frame;
}

void data::deserialize(std::string_view frame)
{
    unpack(frame.data(), frame.size());
}

void data::unpack(const char* frame, std::size_t size)
{
    // Both reads share the offset, so the second starts where the header ended. Whatever follows
    // the body, such as padding, is not read.
    std::size_t offset = 0;
    const auto header_object = unpack_bounded(frame, size, offset);
    // The header goes into a local, so a malformed one throws before the body is read into this
    // message.
    data_header header;
    header.msgpack_unpack(message_object(header_object.get()));
    const auto body = unpack_bounded(frame, size, offset);
    unpack_body(message_object(body.get()));
}

std::uint64_t data::packed_size() const
{
    return wire::part_bound(*this);
}

void data::set_flag(std::uint32_t mask, bool value)
{
    set_bits(flags, mask, value);
}

std::ostream& operator<<(std::ostream& out, const data& message)
{
    out << data_area{message.area} << '_' << data_type{message.type} << '_' << data_kind{message.kind} << '_'
        << message.version;
    if (message.has_flag(data::flag_response))
        out << " (response)";
    return out;
}

} // namespace tav
