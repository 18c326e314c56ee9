// One voice packet of a room voice session: the server builds one for every packet it
// relays over UDP and sends its bytes, encrypted with the room's key, to the other members.
// Also read back from bytes. Filled by one thread; `bits` is atomic. Reading throws
// msgpack's insufficient_bytes, parse_error or type_error.
#pragma once

#include "message/record_codec.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class voip_data final : public record_codec<voip_data>
{
public:
    static constexpr std::uint32_t bit_encrypted = 0x1;
    static constexpr std::uint32_t bit_input_muted = 0x2;
    static constexpr std::uint32_t bit_output_muted = 0x4;

    // The sender's payload, opaque to the server.
    std::string data;
    // The user who spoke.
    std::uint64_t user_id = 0;
    std::uint64_t timestamp = 0;
    std::uint32_t sequence = 0;
    std::atomic<std::uint32_t> bits{0};

    // On the wire (never reorder): a fixarray of 6.
    static constexpr auto wire()
    {
        return fields<voip_data, data_object>(&voip_data::bits, &voip_data::data, &voip_data::sequence,
                                              &voip_data::timestamp, &voip_data::user_id);
    }

    voip_data() = default;
    // Reads the record from the bytes; a failure escapes from the constructor.
    voip_data(const char* bytes, std::size_t size);
    explicit voip_data(std::string_view bytes);

    // Clears the record, then reads the first MessagePack object of the bytes; bytes after
    // it are ignored. A failure leaves the fields read before the bad element.
    void unpack(const char* bytes, std::size_t size);
    void unpack(std::string_view bytes) { unpack(bytes.data(), bytes.size()); }
    std::string serialize() const;

    void clear();
    bool empty() const { return data.empty(); }
    void set_data(const void* bytes, std::size_t size) { data.assign(static_cast<const char*>(bytes), size); }
};

// The payload prints as its length.
std::ostream& operator<<(std::ostream& out, const voip_data& voip);

} // namespace tav
