// One symmetric key under its own read/write lock, and the interface of the ciphers built on
// it (aes_gcm is the only one). Sealing and opening hold the lock shared for their whole run,
// so any number of threads may use one object at once; set_key, generate_key, clear and the
// destructor hold it exclusively, so a key never changes in the middle of an operation.
// Every form that answers a size answers 0 on failure; the string forms answer empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace boost::filesystem {
class path;
}

namespace tav {

using path = boost::filesystem::path;

// Sees every block of bytes read from the input file, in order, before it reaches the cipher.
// It runs under the key's read lock: it must not change the key of the same object.
using file_progress = std::function<void(std::string_view)>;

class aes
{
public:
    static constexpr std::uint32_t default_chunk_size = 1'048'576;

    aes() = default;
    // Copies the source's key without taking its lock: the source must not change meanwhile.
    aes(const aes& other);
    explicit aes(std::string&& key);
    explicit aes(std::string_view key);
    aes(const void* key, std::size_t size);
    // A fresh random key of n bytes.
    explicit aes(std::size_t n);

    virtual std::size_t decrypted_size(std::size_t size) const = 0;
    virtual std::size_t min_size() const = 0;
    virtual std::size_t encrypted_size(std::size_t size) const = 0;

    // Wipes the key.
    virtual ~aes();

    // Overwrites the key with zeros, then empties it.
    virtual void clear();
    virtual bool valid() const;

    virtual std::string decrypt(std::string_view data);
    virtual std::size_t decrypt(std::string_view data, std::string& output);
    virtual std::string decrypt(const void* data, std::size_t size);
    // Opens IV | ciphertext | tag into `output`; answers the plaintext length. A tag that does
    // not match throws the cipher library's hash-verification exception.
    virtual std::size_t decrypt(const void* data, std::size_t size, std::string& output) = 0;
    // The whole file, opened in memory; empty for a missing or unreadable file.
    virtual std::string decrypt(const path& file);

    virtual std::uint64_t decrypt_file(const path& input, const path& output) = 0;
    virtual std::uint64_t decrypt_file(const path& input, const path& output, std::uint32_t chunk_size) = 0;
    virtual std::uint64_t decrypt_file(const path& input, const path& output, const file_progress& progress) = 0;
    virtual std::uint64_t decrypt_file(const path& input, const path& output, std::uint32_t chunk_size,
        const file_progress& progress) = 0;

    virtual std::string encrypt(std::string_view data);
    virtual std::size_t encrypt(std::string_view data, std::string& output);
    virtual std::string encrypt(const void* data, std::size_t size);
    // Seals `size` bytes into IV | ciphertext | tag; answers the sealed length.
    virtual std::size_t encrypt(const void* data, std::size_t size, std::string& output) = 0;
    // The whole file, sealed in memory; empty for a missing, unreadable or empty file.
    virtual std::string encrypt(const path& file);

    virtual std::uint64_t encrypt_file(const path& input, const path& output) = 0;
    virtual std::uint64_t encrypt_file(const path& input, const path& output, std::uint32_t chunk_size) = 0;
    virtual std::uint64_t encrypt_file(const path& input, const path& output, const file_progress& progress) = 0;
    virtual std::uint64_t encrypt_file(const path& input, const path& output, std::uint32_t chunk_size,
        const file_progress& progress) = 0;

    virtual std::size_t tag_size() const = 0;
    // The key length, read without the lock (safe inside a progress callback).
    virtual std::size_t get_key_size() const;
    virtual std::size_t iv_size() const = 0;
    virtual std::size_t block_size() const = 0;
    virtual std::size_t key_size() const = 0;
    virtual std::size_t overhead_size() const = 0;

    // A std::string converts both to a view and to a path; these pick the view.
    std::string decrypt(const std::string& data) { return decrypt(std::string_view(data)); }
    std::string encrypt(const std::string& data) { return encrypt(std::string_view(data)); }

    // Replace the key with a copy of the bytes (any length, also none); the old key is wiped.
    void set_key(std::string_view key);
    void set_key(const void* key, std::size_t size);
    // Replace the key with n random bytes.
    void generate_key(std::size_t n);

    bool empty() const;
    bool invalid() const { return !valid(); }
    std::size_t size() const;

    // Copies the source's key without taking its lock.
    aes& operator=(const aes& other);
    // Gives the target a copy of this key, under this key's read lock: the one way a key
    // leaves its holder (a device takes its connection's session key), never as text.
    void copy_key_to(aes& target) const;

protected:
    std::shared_mutex& key_lock() const { return lock_; }
    // Read only under key_lock().
    const std::string& key() const { return key_; }

private:
    void wipe();

    mutable std::shared_mutex lock_;
    std::string key_;
};

} // namespace tav
