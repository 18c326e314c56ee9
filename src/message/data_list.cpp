/*
 * Joins message lists and converts them to and from a run of header and body pairs. Writing adds
 * up a size estimate before packing into one string; reading walks the bytes with a single offset
 * and lets the factory build each message.
 */
#include "message/data_list.h"

#include "message/data.h"
#include "message/data_factory.h"
#include "message/data_header.h"
#include "message/packed_size.h"
#include "message/wire_codec.h"

namespace tav {

namespace {

// One byte for the array marker plus four numbers of at most three bytes each (a marker and 16
// bits): 1 + 4 * 3 = 13.
constexpr std::uint64_t max_header_bytes = 13;

} // namespace

void data_list::append(const data_list& other)
{
    // A range of the vector being grown may be invalidated by the growth itself.
    if (&other == this) {
        // This copies the shared pointers, not the messages, so both halves of the doubled list
        // refer to the same objects.
        const auto copy = messages;
        messages.insert(messages.end(), copy.begin(), copy.end());
        return;
    }
    messages.insert(messages.end(), other.messages.begin(), other.messages.end());
}

void data_list::append(const std::shared_ptr<data_list>& other)
{
    if (other)
        append(*other);
}

void data_list::pack(message_packer& out) const
{
    for (const auto& message : messages) {
        if (!message)
            continue;
        data_header(*message).msgpack_pack(out);
        message->pack(out);
    }
}

std::string data_list::serialize() const
{
    // The total only sets the capacity. A null entry still adds 13 bytes to it, although pack
    // writes nothing for that entry.
    std::uint64_t reserve = wire::container_bound(messages.size());
    for (const auto& message : messages)
        reserve += packed_size_of_message(message) + max_header_bytes;
    std::string bytes;
    bytes.reserve(reserve);
    message_packer out(bytes);
    pack(out);
    return bytes;
}

void data_list::deserialize(std::string_view bytes)
{
    messages.clear();
    std::size_t offset = 0;
    // Every round takes at least two bytes (a header and a body), so this ends.
    while (offset < bytes.size()) {
        const auto header_object = unpack_bounded(bytes.data(), bytes.size(), offset);
        data_header header;
        header.msgpack_unpack(message_object(header_object.get()));
        const auto body = unpack_bounded(bytes.data(), bytes.size(), offset);
        // The body has already been consumed, so dropping a null result leaves the offset at the
        // next header.
        if (auto message = make_data_from_object(header, message_object(body.get())))
            messages.push_back(std::move(message));
    }
}

} // namespace tav
