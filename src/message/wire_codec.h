// The MessagePack codec of the message layer: the packer and object handles, the bounded
// unpacker for client bytes, the value codecs for each field type, and the part codec that
// walks a class's wire field list (base part first). Internal: included only by .cpp files
// of the message layer (and by tests and benchmarks), never by a header that others include.
//
// Reading throws msgpack's exceptions: insufficient_bytes for bytes that end early (also
// for a container announcing more entries than the bytes left could hold), parse_error for
// bytes that are not MessagePack, depth_size_overflow for nesting deeper than
// `max_nesting_depth`, and `message_type_error` (a msgpack::type_error) for an element of
// the wrong type or range. Writing throws msgpack's container_size_overflow for a
// string or list of 2^32 or more.
#pragma once

#include "message/data_object.h"
#include "message/data_status.h"
#include "message/field_checks.h"
#include "message/message_codec.h"
#include "message/record_codec.h"
#include "message/records.h"
#include "message/wire_fields.h"

// The core of msgpack-c only: the packer, the unpacker and the object model. The full
// header adds every adaptor and costs almost as much again in every message .cpp.
#include <msgpack/adaptor/check_container_size.hpp>
#include <msgpack/object.hpp>
#include <msgpack/pack.hpp>
#include <msgpack/unpack.hpp>

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tav {

// Legitimate bodies nest about a dozen arrays deep (a text in a list in a response, with
// its quoted text and their files, inside a stored notification of a ping response); the
// margin above that is for later messages. Deeper input is refused by the unpacker, which
// also bounds the recursion of every reader below.
inline constexpr std::size_t max_nesting_depth = 32;

// The stream behind a packer: appends to a byte string.
struct message_stream
{
    std::string* out;
    void write(const char* bytes, std::size_t size) { out->append(bytes, size); }
};

// Holds the stream so that it is built before the packer that refers to it.
struct message_stream_holder
{
    message_stream stream;
};

class message_packer : private message_stream_holder, public msgpack::packer<message_stream>
{
public:
    explicit message_packer(std::string& out)
        : message_stream_holder{{&out}}, msgpack::packer<message_stream>(stream)
    {
    }
    std::string& output() { return *stream.out; }
};

// One unpacked object; valid while the handle that unpacked it lives.
class message_object
{
public:
    explicit message_object(const msgpack::object& value) : value_(&value) {}
    const msgpack::object& get() const { return *value_; }
    bool is_nil() const { return value_->is_nil(); }

private:
    const msgpack::object* value_;
};

// An element of the wrong MessagePack type or out of its field's range. Caught as
// msgpack::type_error like the library's own, but with a text that says what was wrong.
class message_type_error : public msgpack::type_error
{
public:
    explicit message_type_error(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Unpacks one object at `offset` and moves `offset` past it. Every container is limited to
// what the bytes left could hold (an element takes at least one byte, a map entry two) and
// nesting to `max_nesting_depth`, so a few hostile bytes can never ask for gigabytes or
// recurse without end; a count beyond the bytes reads as insufficient bytes.
msgpack::object_handle unpack_bounded(const char* bytes, std::size_t size, std::size_t& offset);

namespace wire {

// Bytes of an array or map header for n entries.
constexpr std::uint64_t container_bound(std::uint64_t n)
{
    return n <= 15 ? 1 : n <= 0xffff ? 3 : 5;
}

// Bytes of a str holding n bytes.
constexpr std::uint64_t string_bound(std::uint64_t n)
{
    return n + (n < 32 ? 1 : n < 256 ? 2 : n <= 0xffff ? 3 : 5);
}

[[noreturn]] void throw_type_error(std::string_view expected, const msgpack::object& found);
// A list longer than its field's count rule allows.
[[noreturn]] void throw_count_error(std::size_t max, std::size_t found);
const msgpack::object_array& as_array(const msgpack::object& object);
const msgpack::object_map& as_map(const msgpack::object& object);
std::uint64_t read_unsigned(const msgpack::object& object, std::uint64_t max);
std::int64_t read_signed(const msgpack::object& object, std::int64_t min, std::int64_t max);
// str or bin.
std::string_view read_bytes(const msgpack::object& object);
void write_bytes(message_packer& out, std::string_view bytes);
// Array header with msgpack's container size check.
void write_array_header(message_packer& out, std::size_t count);

// The codec of one field type: write, read and bound. Specialise it for a new field type.
template <class T>
struct value;

template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
struct value<T>
{
    static void write(message_packer& out, T v) { out.pack_uint64(v); }
    static void read(const msgpack::object& o, T& v)
    {
        v = static_cast<T>(read_unsigned(o, std::numeric_limits<T>::max()));
    }
    static std::uint64_t bound(T) { return 1 + sizeof(T); }
};

template <std::signed_integral T>
struct value<T>
{
    static void write(message_packer& out, T v) { out.pack_int64(v); }
    static void read(const msgpack::object& o, T& v)
    {
        v = static_cast<T>(read_signed(o, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
    static std::uint64_t bound(T) { return 1 + sizeof(T); }
};

// A response status: one unsigned byte, any value kept (codes without a name included).
template <>
struct value<data_status>
{
    static void write(message_packer& out, data_status v) { out.pack_uint64(static_cast<std::uint8_t>(v)); }
    static void read(const msgpack::object& o, data_status& v)
    {
        v = static_cast<data_status>(read_unsigned(o, std::numeric_limits<std::uint8_t>::max()));
    }
    static std::uint64_t bound(data_status) { return 2; }
};

// Flag words: loaded once when written, stored with one exchange when read.
template <class T>
struct value<std::atomic<T>>
{
    static void write(message_packer& out, const std::atomic<T>& v) { value<T>::write(out, v.load()); }
    static void read(const msgpack::object& o, std::atomic<T>& v)
    {
        T read_value{};
        value<T>::read(o, read_value);
        v.exchange(read_value);
    }
    static std::uint64_t bound(const std::atomic<T>&) { return 1 + sizeof(T); }
};

// Byte strings are always written as str, whatever their bytes; read from str or bin.
template <>
struct value<std::string>
{
    static void write(message_packer& out, const std::string& v) { write_bytes(out, v); }
    static void read(const msgpack::object& o, std::string& v) { v.assign(read_bytes(o)); }
    static std::uint64_t bound(const std::string& v) { return string_bound(v.size()); }
};

template <class T>
void write(message_packer& out, const T& v)
{
    value<T>::write(out, v);
}

template <class T>
void read(const msgpack::object& o, T& v)
{
    value<T>::read(o, v);
}

template <class T>
std::uint64_t bound(const T& v)
{
    return value<T>::bound(v);
}

// The wire list of T, checked to be T's own: a class that declared none would otherwise
// inherit its base's and pack one level short.
template <class T>
constexpr auto wire_of()
{
    constexpr auto list = T::wire();
    static_assert(std::is_same_v<typename decltype(list)::owner, T>, "every class declares its own wire()");
    return list;
}

template <class T>
void write_part(message_packer& out, const T& object)
{
    constexpr auto list = wire_of<T>();
    using list_type = decltype(list);
    out.pack_array(static_cast<std::uint32_t>(list_type::element_count));
    if constexpr (list_type::has_base)
        write_part<typename list_type::base>(out, static_cast<const typename list_type::base&>(object));
    std::apply([&](auto... entry) { (write(out, object.*member_of(entry)), ...); }, list.members);
}

// A count rule is enforced here, before the list is sized: a hostile count never reaches
// an allocation. Other rules are `valid()`'s.
template <class Entry>
void check_count(const msgpack::object& o, Entry entry)
{
    if constexpr (is_ruled_field<Entry>::value) {
        if constexpr (std::is_same_v<decltype(entry.rule), field_rule::size>) {
            const bool container = o.type == msgpack::type::ARRAY || o.type == msgpack::type::MAP;
            if (container && o.via.array.size > entry.rule.max)
                throw_count_error(entry.rule.max, o.via.array.size);
        }
    }
}

template <class T, class Entry>
void read_entry(const msgpack::object& o, T& object, Entry entry)
{
    check_count(o, entry);
    read(o, object.*member_of(entry));
}

// Positional: element 0 is the base's part, then the own fields in order. A shorter array
// leaves the remaining fields as they are; further elements are ignored.
template <class T>
void read_part(const msgpack::object& o, T& object)
{
    constexpr auto list = wire_of<T>();
    using list_type = decltype(list);
    const auto& array = as_array(o);
    std::uint32_t index = 0;
    if constexpr (list_type::has_base) {
        if (array.size == 0)
            return;
        read_part<typename list_type::base>(array.ptr[index++], static_cast<typename list_type::base&>(object));
    }
    std::apply(
        [&](auto... entry) {
            ((index < array.size ? read_entry(array.ptr[index++], object, entry) : void()), ...);
        },
        list.members);
}

// Every integer at its widest, every container header for its actual count.
template <class T>
std::uint64_t part_bound(const T& object)
{
    constexpr auto list = wire_of<T>();
    using list_type = decltype(list);
    std::uint64_t total = container_bound(list_type::element_count);
    if constexpr (list_type::has_base)
        total += part_bound<typename list_type::base>(static_cast<const typename list_type::base&>(object));
    std::apply([&](auto... entry) { ((total += bound(object.*member_of(entry))), ...); }, list.members);
    return total;
}

// A record type: described by a wire list, or (for the odd one out, `opus_data`) packing
// and reading itself through `pack_record` and `unpack_record`.
template <class R>
concept listed_record = std::is_same_v<typename decltype(R::wire())::owner, R>;

template <class R>
void write_record(message_packer& out, const R& record)
{
    if constexpr (listed_record<R>)
        write_part(out, record);
    else
        record.pack_record(out);
}

template <class R>
void read_record(const msgpack::object& o, R& record)
{
    if constexpr (listed_record<R>)
        read_part(o, record);
    else
        record.unpack_record(message_object(o));
}

// One record: nil for a null pointer. Reading never merges into a record that was there:
// nil resets the pointer, anything else puts a new record in it and then fills it.
template <std::derived_from<data_object> R>
struct value<std::shared_ptr<R>>
{
    static void write(message_packer& out, const std::shared_ptr<R>& v)
    {
        if (v)
            write_record(out, *v);
        else
            out.pack_nil();
    }
    static void read(const msgpack::object& o, std::shared_ptr<R>& v)
    {
        if (o.is_nil()) {
            v.reset();
            return;
        }
        v = std::make_shared<R>();
        read_record(o, *v);
    }
    static std::uint64_t bound(const std::shared_ptr<R>& v) { return v ? v->packed_size() : 1; }
};

// A list of records: an array, nil for a null entry. Reading resizes the list to the
// array's length first, so it never grows entry by entry; a nil list is a type error.
template <std::derived_from<data_object> R>
struct value<std::vector<std::shared_ptr<R>>>
{
    using list = std::vector<std::shared_ptr<R>>;
    static void write(message_packer& out, const list& v)
    {
        write_array_header(out, v.size());
        for (const auto& entry : v)
            value<std::shared_ptr<R>>::write(out, entry);
    }
    static void read(const msgpack::object& o, list& v)
    {
        const auto& array = as_array(o);
        v.resize(array.size);
        for (std::uint32_t i = 0; i < array.size; ++i)
            value<std::shared_ptr<R>>::read(array.ptr[i], v[i]);
    }
    static std::uint64_t bound(const list& v)
    {
        std::uint64_t total = container_bound(v.size());
        for (const auto& entry : v)
            total += value<std::shared_ptr<R>>::bound(entry);
        return total;
    }
};

// A pair travels as an array of exactly two elements.
template <class A, class B>
struct value<std::pair<A, B>>
{
    static void write(message_packer& out, const std::pair<A, B>& v)
    {
        out.pack_array(2);
        wire::write(out, v.first);
        wire::write(out, v.second);
    }
    static void read(const msgpack::object& o, std::pair<A, B>& v)
    {
        const auto& array = as_array(o);
        if (array.size != 2)
            throw_type_error("an array of two elements", o);
        wire::read(array.ptr[0], v.first);
        wire::read(array.ptr[1], v.second);
    }
    static std::uint64_t bound(const std::pair<A, B>& v) { return 1 + wire::bound(v.first) + wire::bound(v.second); }
};

// A map, in key order. Reading collects a new map (a repeated key keeps the later value)
// and only then replaces the field.
template <class K, class V>
struct value<std::map<K, V>>
{
    static void write(message_packer& out, const std::map<K, V>& v)
    {
        out.pack_map(msgpack::checked_get_container_size(v.size()));
        for (const auto& [key, entry] : v) {
            wire::write(out, key);
            wire::write(out, entry);
        }
    }
    static void read(const msgpack::object& o, std::map<K, V>& v)
    {
        const auto& map = as_map(o);
        std::map<K, V> collected;
        for (std::uint32_t i = 0; i < map.size; ++i) {
            K key{};
            V entry{};
            wire::read(map.ptr[i].key, key);
            wire::read(map.ptr[i].val, entry);
            collected.insert_or_assign(std::move(key), std::move(entry));
        }
        v = std::move(collected);
    }
    static std::uint64_t bound(const std::map<K, V>& v)
    {
        std::uint64_t total = container_bound(v.size());
        for (const auto& [key, entry] : v)
            total += wire::bound(key) + wire::bound(entry);
        return total;
    }
};

// A set of byte strings: an array of str. Reading builds a new set, so repeats collapse.
template <>
struct value<std::set<std::string>>
{
    static void write(message_packer& out, const std::set<std::string>& v)
    {
        write_array_header(out, v.size());
        for (const auto& entry : v)
            write_bytes(out, entry);
    }
    static void read(const msgpack::object& o, std::set<std::string>& v)
    {
        const auto& array = as_array(o);
        std::set<std::string> collected;
        for (std::uint32_t i = 0; i < array.size; ++i)
            collected.emplace(read_bytes(array.ptr[i]));
        v = std::move(collected);
    }
    static std::uint64_t bound(const std::set<std::string>& v)
    {
        std::uint64_t total = container_bound(v.size());
        for (const auto& entry : v)
            total += string_bound(entry.size());
        return total;
    }
};

// A list of whole messages (the stored notifications a ping response carries): an array
// of [header, body] pairs, each body written by its own class, without padding; a null
// entry is written as nil. Reading appends what the factory builds of each pair (null for
// an area it does not build) and lets the factory's exceptions through.
template <>
struct value<std::vector<std::shared_ptr<data>>>
{
    using list = std::vector<std::shared_ptr<data>>;
    static void write(message_packer& out, const list& v);
    static void read(const msgpack::object& o, list& v);
    static std::uint64_t bound(const list& v);
};

// A record on its own (voice packets, push payloads): its packed form and nothing else.
template <class R>
std::string serialize_record(const R& record)
{
    std::string bytes;
    bytes.reserve(record.packed_size());
    message_packer out(bytes);
    write_record(out, record);
    return bytes;
}

// Reads one record from the first object in the bytes; bytes after it are ignored.
template <class R>
void unpack_record(R& record, const char* bytes, std::size_t size)
{
    std::size_t offset = 0;
    const auto handle = unpack_bounded(bytes, size, offset);
    read_record(handle.get(), record);
}

} // namespace wire

template <class T, class Base>
void message_codec<T, Base>::pack(message_packer& out) const
{
    wire::write_part(out, static_cast<const T&>(*this));
}

template <class T, class Base>
void message_codec<T, Base>::unpack_body(const message_object& body)
{
    wire::read_part(body.get(), static_cast<T&>(*this));
}

template <class T, class Base>
std::uint64_t message_codec<T, Base>::packed_size() const
{
    return wire::part_bound(static_cast<const T&>(*this));
}

template <class T, class Base>
bool message_codec<T, Base>::valid() const
{
    return Base::valid() && wire::own_fields_valid(static_cast<const T&>(*this));
}

template <class T>
bool record_codec<T>::valid() const
{
    return wire::own_fields_valid(static_cast<const T&>(*this));
}

template <class T>
std::uint64_t record_codec<T>::packed_size() const
{
    return wire::part_bound(static_cast<const T&>(*this));
}

} // namespace tav
