// AES-256 in GCM mode over the key of `aes`. A sealed message is IV (12 random bytes, fresh
// for every sealing) | ciphertext (as long as the plaintext) | tag (16 bytes); the IV is also
// the whole additional data. The header forms put a clear header in front and authenticate
// header then IV. This layout is on the wire and in files: never change it.
// Thread safety as `aes`. Opening throws the cipher library's hash-verification exception (a
// std::exception) when the tag does not match; callers treat it like a result of 0. A key of
// 16 or 24 bytes gives AES-128 or AES-192; any other length but 32 throws on use.
#pragma once

#include "crypto/aes.h"

namespace tav {

class aes_gcm : public aes
{
public:
    static constexpr std::size_t key_bytes = 32;
    static constexpr std::size_t iv_bytes = 12;
    static constexpr std::size_t tag_bytes = 16;
    static constexpr std::size_t block_bytes = 16;
    static constexpr std::size_t overhead_bytes = iv_bytes + tag_bytes;

    aes_gcm() = default;
    aes_gcm(const aes_gcm& other) = default;
    explicit aes_gcm(std::string&& key) : aes(std::move(key)) {}
    explicit aes_gcm(std::string_view key) : aes(key) {}
    aes_gcm(const void* key, std::size_t size) : aes(key, size) {}
    explicit aes_gcm(std::size_t n) : aes(n) {}

    aes_gcm& operator=(const aes_gcm& other) = default;

    // Below min_size it answers 0.
    std::size_t decrypted_size(std::size_t size) const override;
    std::size_t min_size() const override { return overhead_bytes; }
    std::size_t encrypted_size(std::size_t size) const override;

    using aes::decrypt;
    using aes::encrypt;

    std::size_t decrypt(const void* data, std::size_t size, std::string& output) override;
    std::size_t encrypt(const void* data, std::size_t size, std::string& output) override;

    // File to file, streamed through one chunk buffer; the sealed file has the layout of a
    // sealed message. Opening writes a temporary file beside the output and renames it into
    // place only once the tag has been verified, so no unauthenticated plaintext is left
    // behind. Both answer the size of the output file, or 0 when nothing was produced (no
    // key, a missing or empty input, an input too short to open, a chunk size of 0).
    std::uint64_t decrypt_file(const path& input, const path& output) override;
    std::uint64_t decrypt_file(const path& input, const path& output, std::uint32_t chunk_size) override;
    std::uint64_t decrypt_file(const path& input, const path& output, const file_progress& progress) override;
    std::uint64_t decrypt_file(const path& input, const path& output, std::uint32_t chunk_size,
        const file_progress& progress) override;

    std::uint64_t encrypt_file(const path& input, const path& output) override;
    std::uint64_t encrypt_file(const path& input, const path& output, std::uint32_t chunk_size) override;
    std::uint64_t encrypt_file(const path& input, const path& output, const file_progress& progress) override;
    std::uint64_t encrypt_file(const path& input, const path& output, std::uint32_t chunk_size,
        const file_progress& progress) override;

    std::size_t tag_size() const override { return tag_bytes; }
    std::size_t iv_size() const override { return iv_bytes; }
    std::size_t block_size() const override { return block_bytes; }
    std::size_t key_size() const override { return key_bytes; }
    std::size_t overhead_size() const override { return overhead_bytes; }

    // header | IV | ciphertext | tag; answers header_size + size + 28. An empty header is
    // allowed and gives the plain sealed form.
    std::size_t encrypt_with_header(const void* data, std::size_t size, const void* header,
        std::size_t header_size, std::string& output);
    std::string encrypt_with_header(const void* data, std::size_t size, const void* header, std::size_t header_size);
    std::string encrypt_with_header(std::string_view data, std::string_view header);

    // Opens header | IV | ciphertext | tag; the output receives the plaintext only.
    std::size_t decrypt_with_header(const void* input, std::size_t size, std::size_t header_size, std::string& output);
    std::string decrypt_with_header(const void* input, std::size_t size, std::size_t header_size);
    std::string decrypt_with_header(std::string_view input, std::size_t header_size);
};

} // namespace tav
