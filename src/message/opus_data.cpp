/*
 * Keeps one packet as a pointer, a size and an ownership flag, and converts it to and from a
 * two-element array. The constructor and unpack_record both store through set_data, and clear
 * frees the buffer only when the flag is set.
 */
#include "message/opus_data.h"

#include "message/wire_codec.h"

#include <cstring>
#include <ostream>

namespace tav {

opus_data::opus_data(const void* bytes, std::size_t size, bool copy)
{
    set_data(bytes, size, copy);
}

opus_data::~opus_data()
{
    clear();
}

void opus_data::set_data(const void* bytes, std::size_t size, bool copy)
{
    // The copy is made before the old buffer goes: the new bytes may lie inside it.
    const unsigned char* next = nullptr;
    if (bytes != nullptr && size != 0) {
        if (copy) {
            auto* buffer = new unsigned char[size];
            std::memcpy(buffer, bytes, size);
            next = buffer;
        } else {
            next = static_cast<const unsigned char*>(bytes);
        }
    }
    clear();
    data_ = next;
    size_ = next ? static_cast<std::uint32_t>(size) : 0;
    // With copy set and no bytes, the flag is true over a null pointer; clear copes, since
    // delete[] accepts null.
    owner_ = copy;
}

void opus_data::clear()
{
    if (owner_)
        delete[] data_;
    data_ = nullptr;
    size_ = 0;
    owner_ = false;
}

std::uint64_t opus_data::packed_size() const
{
    // An upper bound: for 100 bytes it gives 107, while pack_record writes 1 + 1 + 2 + 100 = 104.
    return size_ + (size_ <= 0xff ? 7 : size_ <= 0xffff ? 8 : 10);
}

std::string opus_data::serialize() const
{
    return wire::serialize_record(*this);
}

void opus_data::unpack(const char* bytes, std::size_t size)
{
    wire::unpack_record(*this, bytes, size);
}

void opus_data::pack_record(message_packer& out) const
{
    out.pack_array(2);
    out.pack_array(0);
    out.pack_bin(size_);
    out.pack_bin_body(reinterpret_cast<const char*>(data_), size_);
}

void opus_data::unpack_record(const message_object& object)
{
    const auto& array = wire::as_array(object.get());
    if (array.size != 2)
        wire::throw_type_error("an array of two elements", object.get());
    // The first element must be an array, but its contents are ignored.
    wire::as_array(array.ptr[0]);
    // A packet is bin; a str is taken the same way.
    set_data(wire::read_bytes(array.ptr[1]), true);
}

std::ostream& operator<<(std::ostream& out, const opus_data& opus)
{
    // Without the cast the stream would print the bytes as a null-terminated string and could read
    // past the packet.
    return out << "[opus_data]\n"
               << "data: " << static_cast<const void*>(opus.data()) << '\n'
               << "owner: " << opus.owner() << '\n'
               << "size: " << opus.size() << '\n';
}

} // namespace tav
