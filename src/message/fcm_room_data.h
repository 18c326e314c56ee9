// The push payload about a new text in a room. The push builders fill one per text,
// serialize it on its own (no message header, no padding), encrypt it per device and send
// it inside a push request. Filled by one thread; `bits` is atomic. Reading throws msgpack's
// insufficient_bytes, parse_error or type_error.
#pragma once

#include "message/record_codec.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class fcm_room_data final : public record_codec<fcm_room_data>
{
public:
    static constexpr std::uint8_t bit_anonymous = 0x1;
    static constexpr std::uint8_t bit_files = 0x2;     // the text has attached files
    static constexpr std::uint8_t bit_truncated = 0x4; // the builder cut the text

    std::string room_name;
    // The text's 64-byte signature; empty when the text was cut or carries none.
    std::string signature;
    std::string text;
    std::string user_hash;
    // The sender's Ed25519 public key; filled together with the signature.
    std::string user_key;
    // Empty for an anonymous text.
    std::string user_name;
    std::uint64_t channel_id = 0;
    std::uint64_t room_id = 0;
    // Non-zero when the text is encrypted.
    std::uint64_t social_id = 0;
    std::uint64_t text_id = 0;
    std::atomic<std::uint8_t> bits{0};

    // On the wire (never reorder): alphabetical after the base part.
    static constexpr auto wire()
    {
        return fields<fcm_room_data, data_object>(
            &fcm_room_data::bits, &fcm_room_data::channel_id, &fcm_room_data::room_id, &fcm_room_data::room_name,
            &fcm_room_data::signature, &fcm_room_data::social_id, not_empty(&fcm_room_data::text), &fcm_room_data::text_id,
            &fcm_room_data::user_hash, &fcm_room_data::user_key, &fcm_room_data::user_name);
    }

    fcm_room_data() = default;
    // Reads the record from the bytes; a failure escapes from the constructor.
    fcm_room_data(const char* bytes, std::size_t size);
    explicit fcm_room_data(std::string_view bytes);

    // Clears the record, then reads the first MessagePack object of the bytes; bytes after
    // it are ignored.
    void unpack(const char* bytes, std::size_t size);
    void unpack(std::string_view bytes) { unpack(bytes.data(), bytes.size()); }
    std::string serialize() const;
    void clear();

    bool encrypted() const { return social_id != 0; }
    bool decrypted() const { return !encrypted(); }
    bool empty() const { return text.empty(); }

    void set_room_name(std::string_view bytes) { room_name.assign(bytes); }
    void set_signature(std::string_view bytes) { signature.assign(bytes); }
    void set_text(std::string_view bytes) { text.assign(bytes); }
    void set_user_hash(std::string_view bytes) { user_hash.assign(bytes); }
    void set_user_key(std::string_view bytes) { user_key.assign(bytes); }
    void set_user_name(std::string_view bytes) { user_name.assign(bytes); }
};

// Strings print as their lengths, never their contents.
std::ostream& operator<<(std::ostream& out, const fcm_room_data& room);

} // namespace tav
