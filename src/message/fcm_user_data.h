// The push payload about a new direct text between users. The push builders fill one per
// text, serialize it on its own (no message header, no padding), encrypt it per device and
// send it inside a push request. Filled by one thread; `bits` is atomic. Reading throws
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

class fcm_user_data final : public record_codec<fcm_user_data>
{
public:
    static constexpr std::uint8_t bit_files = 0x1;     // the text has attached files
    static constexpr std::uint8_t bit_truncated = 0x2; // the builder cut the text

    // Non-empty when the text is encrypted.
    std::string cipher_key;
    std::string cipher_text;
    // The text's 64-byte signature; empty when the text was cut or carries none.
    std::string signature;
    std::string text;
    std::string user_hash;
    // The sender's Ed25519 public key; filled together with the signature.
    std::string user_key;
    std::string user_name;
    std::uint64_t text_id = 0;
    std::uint64_t user_id = 0;
    std::atomic<std::uint8_t> bits{0};

    // On the wire (never reorder): alphabetical after the base part.
    static constexpr auto wire()
    {
        return fields<fcm_user_data, data_object>(
            &fcm_user_data::bits, &fcm_user_data::cipher_key, &fcm_user_data::cipher_text,
            &fcm_user_data::signature, not_empty(&fcm_user_data::text), &fcm_user_data::text_id, &fcm_user_data::user_hash,
            &fcm_user_data::user_id, &fcm_user_data::user_key, &fcm_user_data::user_name);
    }

    fcm_user_data() = default;
    // Reads the record from the bytes; a failure escapes from the constructor.
    fcm_user_data(const char* bytes, std::size_t size);
    explicit fcm_user_data(std::string_view bytes);

    // Clears the record, then reads the first MessagePack object of the bytes; bytes after
    // it are ignored.
    void unpack(const char* bytes, std::size_t size);
    void unpack(std::string_view bytes) { unpack(bytes.data(), bytes.size()); }
    std::string serialize() const;
    void clear();

    bool encrypted() const { return !cipher_key.empty(); }
    bool decrypted() const { return !encrypted(); }
    bool empty() const { return text.empty(); }

    void set_cipher_key(std::string_view bytes) { cipher_key.assign(bytes); }
    void set_cipher_text(std::string_view bytes) { cipher_text.assign(bytes); }
    void set_signature(std::string_view bytes) { signature.assign(bytes); }
    void set_text(std::string_view bytes) { text.assign(bytes); }
    void set_user_hash(std::string_view bytes) { user_hash.assign(bytes); }
    void set_user_key(std::string_view bytes) { user_key.assign(bytes); }
    void set_user_name(std::string_view bytes) { user_name.assign(bytes); }
};

// Strings print as their lengths, never their contents.
std::ostream& operator<<(std::ostream& out, const fcm_user_data& user);

} // namespace tav
