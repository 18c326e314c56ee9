/*
 * Holds a key in a string behind a read/write lock and reduces the view, pointer and file forms of
 * sealing and opening to the one pointer form a derived cipher supplies. Those forwarding methods
 * take no lock themselves: the lock is not recursive, and the cipher takes it. Changing the key
 * wipes the old bytes first, under the exclusive lock.
 */
#include "crypto/aes.h"

#include "core/file_util.h"

#include <cryptopp/osrng.h>
#include <sodium/utils.h>

#include <mutex>

namespace tav {

// A mutex cannot be copied, so the new object starts with its own, unlocked.
aes::aes(const aes& other) : key_(other.key_) {}

aes::aes(std::string&& key) : key_(std::move(key)) {}

aes::aes(std::string_view key) : key_(key) {}

aes::aes(const void* key, std::size_t size)
{
    if (key && size)
        key_.assign(static_cast<const char*>(key), size);
}

aes::aes(std::size_t n)
{
    generate_key(n);
}

aes::~aes()
{
    std::unique_lock lock(lock_);
    wipe();
}

void aes::wipe()
{
    // The caller holds the lock exclusively. Unlike a plain memset, sodium_memzero is not
    // optimised away; the length stays as it was.
    sodium_memzero(key_.data(), key_.size());
}

void aes::clear()
{
    std::unique_lock lock(lock_);
    wipe();
    key_.clear();
}

bool aes::valid() const
{
    std::shared_lock lock(lock_);
    return !key_.empty();
}

std::string aes::decrypt(std::string_view data)
{
    std::string output;
    decrypt(data, output);
    return output;
}

std::size_t aes::decrypt(std::string_view data, std::string& output)
{
    return decrypt(data.data(), data.size(), output);
}

std::string aes::decrypt(const void* data, std::size_t size)
{
    std::string output;
    if (!decrypt(data, size, output))
        output.clear();
    return output;
}

std::string aes::decrypt(const path& file)
{
    return decrypt(std::string_view(read_file(file)));
}

std::string aes::encrypt(std::string_view data)
{
    std::string output;
    encrypt(data, output);
    return output;
}

std::size_t aes::encrypt(std::string_view data, std::string& output)
{
    return encrypt(data.data(), data.size(), output);
}

std::string aes::encrypt(const void* data, std::size_t size)
{
    std::string output;
    if (!encrypt(data, size, output))
        output.clear();
    return output;
}

std::string aes::encrypt(const path& file)
{
    return encrypt(std::string_view(read_file(file)));
}

std::size_t aes::get_key_size() const
{
    return key_.size();
}

void aes::set_key(std::string_view key)
{
    set_key(key.data(), key.size());
}

void aes::set_key(const void* key, std::size_t size)
{
    std::unique_lock lock(lock_);
    // The old key is wiped before the assignment may free its storage.
    wipe();
    if (key && size)
        key_.assign(static_cast<const char*>(key), size);
    else
        key_.clear();
}

void aes::copy_key_to(aes& target) const
{
    // Going on would ask for the exclusive lock while this thread holds the shared one.
    if (&target == this)
        return;
    std::shared_lock lock(lock_);
    target.set_key(key_);
}

void aes::generate_key(std::size_t n)
{
    CryptoPP::AutoSeededRandomPool pool;
    std::unique_lock lock(lock_);
    // Wiping comes before the resize, which may free the old storage.
    wipe();
    key_.resize(n);
    pool.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(key_.data()), key_.size());
}

bool aes::empty() const
{
    std::shared_lock lock(lock_);
    return key_.empty();
}

std::size_t aes::size() const
{
    std::shared_lock lock(lock_);
    return key_.size();
}

aes& aes::operator=(const aes& other)
{
    // set_key wipes before it copies, so assigning an object to itself would destroy the key.
    if (this != &other)
        set_key(other.key_);
    return *this;
}

} // namespace tav
