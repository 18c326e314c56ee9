// One Opus packet of an audio stream. It either owns a copy of the packet or borrows the
// caller's bytes, which the caller then keeps alive as long as the record refers to them.
// Unlike every other record it travels as exactly [[], bin], so it packs and reads itself
// instead of listing wire fields. Reading throws msgpack's errors and leaves the previous
// packet in place when the shape is wrong.
#pragma once

#include "message/data_object.h"
#include "message/message_fwd.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class opus_data final : public data_object
{
public:
    opus_data() = default;
    // Copies the bytes when `copy` is set, else borrows them. A null pointer or a zero size
    // gives an empty record (with `owner` still set to `copy`).
    opus_data(const void* bytes, std::size_t size, bool copy);
    ~opus_data() override;

    // Frees an owned buffer first, then as the constructor.
    void set_data(const void* bytes, std::size_t size, bool copy);
    void set_data(std::string_view bytes, bool copy) { set_data(bytes.data(), bytes.size(), copy); }
    void clear();

    const unsigned char* data() const { return data_; }
    std::uint32_t size() const { return size_; }
    bool owner() const { return owner_; }

    bool valid() const override { return data_ != nullptr && size_ != 0; }
    std::uint64_t packed_size() const override;

    std::string serialize() const;
    // The record then owns a copy of the packet.
    void unpack(const char* bytes, std::size_t size);
    void unpack(std::string_view bytes) { unpack(bytes.data(), bytes.size()); }

    // The codec's entry points (the form a listed record gets from its wire fields).
    void pack_record(message_packer& out) const;
    void unpack_record(const message_object& object);

private:
    const unsigned char* data_ = nullptr;
    std::uint32_t size_ = 0;
    bool owner_ = false;
};

// The buffer prints as its address.
std::ostream& operator<<(std::ostream& out, const opus_data& opus);

} // namespace tav
