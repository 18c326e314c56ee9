/*
 * Holds the non-template half of the codec: unpacking under limits, the type and range checks that
 * the field templates read through, and the codec for lists of whole messages. Bytes become an
 * object tree first, and the readers then walk that tree, throwing at the first element that does
 * not fit. Message lists go through the factory, because each entry's class is known only from its
 * header.
 */
#include "message/wire_codec.h"

#include "message/data.h"
#include "message/data_factory.h"
#include "message/data_header.h"

#include <algorithm>

namespace tav {

msgpack::object_handle unpack_bounded(const char* bytes, std::size_t size, std::size_t& offset)
{
    // A null buffer reads as an empty one: the unpacker then reports insufficient bytes.
    if (bytes == nullptr)
        size = 0;
    // An offset at or past the end gives 0 here; a plain subtraction would wrap to a huge limit.
    const std::size_t left = offset < size ? size - offset : 0;
    // With 10 bytes left, an array may announce up to 10 entries and a map up to 5.
    const msgpack::unpack_limit limit(left, left / 2, left, left, left, max_nesting_depth);
    static const char nothing = 0;
    try {
        return msgpack::unpack(bytes ? bytes : &nothing, size, offset, nullptr, nullptr, limit);
    } catch (const msgpack::depth_size_overflow&) {
        // Depth overflow derives from size_overflow, so it must be caught first or it would be
        // reported as insufficient bytes.
        throw;
    } catch (const msgpack::size_overflow&) {
        // A container that announces more entries than the bytes left could hold: the
        // frame ends before it is complete, whatever the count claims.
        throw msgpack::insufficient_bytes("insufficient bytes");
    }
}

namespace wire {

namespace {

const char* type_name(const msgpack::object& object)
{
    switch (object.type) {
    case msgpack::type::NIL: return "nil";
    case msgpack::type::BOOLEAN: return "a boolean";
    case msgpack::type::POSITIVE_INTEGER: return "a positive integer";
    case msgpack::type::NEGATIVE_INTEGER: return "a negative integer";
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64: return "a float";
    case msgpack::type::STR: return "a str";
    case msgpack::type::BIN: return "a bin";
    case msgpack::type::ARRAY: return "an array";
    case msgpack::type::MAP: return "a map";
    case msgpack::type::EXT: return "an ext";
    }
    return "an unknown type";
}

} // namespace

// A number 7 where a string belongs gives "expected a str or bin, got a positive integer (7)".
// Only integers and array lengths are quoted, never string contents.
void throw_type_error(std::string_view expected, const msgpack::object& found)
{
    std::string text = "Invalid message element: expected ";
    text.append(expected).append(", got ").append(type_name(found));
    if (found.type == msgpack::type::POSITIVE_INTEGER)
        text.append(" (").append(std::to_string(found.via.u64)).append(")");
    else if (found.type == msgpack::type::NEGATIVE_INTEGER)
        text.append(" (").append(std::to_string(found.via.i64)).append(")");
    else if (found.type == msgpack::type::ARRAY)
        text.append(" of ").append(std::to_string(found.via.array.size));
    throw message_type_error(std::move(text));
}

void throw_count_error(std::size_t max, std::size_t found)
{
    throw message_type_error("Invalid message element: expected at most " + std::to_string(max) + " entries, got " +
                             std::to_string(found));
}

const msgpack::object_array& as_array(const msgpack::object& object)
{
    if (object.type != msgpack::type::ARRAY)
        throw_type_error("an array", object);
    return object.via.array;
}

const msgpack::object_map& as_map(const msgpack::object& object)
{
    if (object.type != msgpack::type::MAP)
        throw_type_error("a map", object);
    return object.via.map;
}

std::uint64_t read_unsigned(const msgpack::object& object, std::uint64_t max)
{
    // The type is tested before the union is read. Callers narrow the result with a cast, so for
    // an 8-bit field 256 must be refused here or it would become 0.
    if (object.type != msgpack::type::POSITIVE_INTEGER || object.via.u64 > max)
        throw_type_error("an unsigned integer up to " + std::to_string(max), object);
    return object.via.u64;
}

std::int64_t read_signed(const msgpack::object& object, std::int64_t min, std::int64_t max)
{
    // Non-negative values arrive as POSITIVE_INTEGER, so this branch checks only max and relies on
    // min being at most 0 and max not negative. For an 8-bit field 127 passes and 128 throws; -128
    // passes through the branch below.
    if (object.type == msgpack::type::POSITIVE_INTEGER && object.via.u64 <= static_cast<std::uint64_t>(max))
        return static_cast<std::int64_t>(object.via.u64);
    if (object.type == msgpack::type::NEGATIVE_INTEGER && object.via.i64 >= min)
        return object.via.i64;
    throw_type_error("an integer from " + std::to_string(min) + " to " + std::to_string(max), object);
}

// The view points into the unpacked object's memory, so callers copy it before the handle goes
// away.
std::string_view read_bytes(const msgpack::object& object)
{
    if (object.type == msgpack::type::STR)
        return {object.via.str.ptr, object.via.str.size};
    if (object.type == msgpack::type::BIN)
        return {object.via.bin.ptr, object.via.bin.size};
    throw_type_error("a str or bin", object);
}

void write_bytes(message_packer& out, std::string_view bytes)
{
    // Checked before anything is written, so an oversized string throws without leaving a header
    // behind.
    const auto size = msgpack::checked_get_container_size(bytes.size());
    out.pack_str(size);
    out.pack_str_body(bytes.data(), size);
}

void write_array_header(message_packer& out, std::size_t count)
{
    out.pack_array(msgpack::checked_get_container_size(count));
}

void value<std::vector<std::shared_ptr<data>>>::write(message_packer& out, const list& v)
{
    // An empty entry (one the factory could not build) has nothing to deliver, and a nil
    // entry would not read back: only the built messages are written.
    const auto built = std::count_if(v.begin(), v.end(), [](const auto& message) { return message != nullptr; });
    // Must equal the number of pairs the loop writes: three entries with one null announce 2. A
    // larger count would make a reader take the bytes that follow as entries.
    write_array_header(out, static_cast<std::size_t>(built));
    for (const auto& message : v) {
        if (!message)
            continue;
        out.pack_array(2);
        // The header goes first because the reader needs it to choose the class that reads the
        // body.
        data_header(*message).msgpack_pack(out);
        message->pack(out);
    }
}

void value<std::vector<std::shared_ptr<data>>>::read(const msgpack::object& o, list& v)
{
    const auto& array = as_array(o);
    // Entries already in the list stay, so room is made for both: 3 held and 4 read need 7.
    if (v.capacity() < v.size() + array.size)
        v.reserve(v.size() + array.size);
    for (std::uint32_t i = 0; i < array.size; ++i) {
        const auto& entry = array.ptr[i];
        const auto& pair = as_array(entry);
        if (pair.size != 2)
            throw_type_error("an array of a header and a body", entry);
        data_header header;
        header.msgpack_unpack(message_object(pair.ptr[0]));
        // If a later pair throws, the messages appended before it remain in the list.
        v.push_back(make_data_from_object(header, message_object(pair.ptr[1])));
    }
}

std::uint64_t value<std::vector<std::shared_ptr<data>>>::bound(const list& v)
{
    // fixarray(2), then the header at its widest: fixarray(4) and four uint16.
    constexpr std::uint64_t entry_overhead = 1 + 13;
    // Counts null entries too, so it may exceed what is written: 16 entries with one null reserve
    // a 3-byte header, while the 15 written need 1 byte.
    std::uint64_t total = container_bound(v.size());
    for (const auto& message : v)
        total += message ? entry_overhead + message->packed_size() + message->padding : 0;
    return total;
}

} // namespace wire

} // namespace tav
