/*
 * Seals and opens messages and files with AES in GCM mode. The in-memory methods check their
 * arguments under the shared key lock and hand over to seal or open, which lay out the bytes in
 * one pass. The file methods stream the same layout through a filter of the cipher library, one
 * chunk at a time: first the IV as additional data, then the content, then the tag. The forms that
 * return a string or leave out arguments end in these same methods.
 */
#include "crypto/aes_gcm.h"

#include "core/exception.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <cryptopp/aes.h>
#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/gcm.h>
#include <sodium/randombytes.h>
#include <sodium/utils.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

namespace tav {

namespace {

using gcm = CryptoPP::GCM<CryptoPP::AES>;

const CryptoPP::byte* bytes(const void* data)
{
    return static_cast<const CryptoPP::byte*>(data);
}

CryptoPP::byte* bytes(std::string& text)
{
    return reinterpret_cast<CryptoPP::byte*>(text.data());
}

const CryptoPP::byte* bytes(const std::string& text)
{
    return reinterpret_cast<const CryptoPP::byte*>(text.data());
}

// A fresh IV from the operating system's generator. IVs travel in clear and need only be
// random, so each thread draws them a few hundred at a time: a system call per frame was a
// tenth of a small request's cost. A process that forks must not seal in both halves.
void draw_iv(CryptoPP::byte* iv, std::size_t n)
{
    // The pool belongs to one thread, so no lock is needed. Its unused bytes are the last `left`
    // ones; starting at 0 makes the first call fill it.
    thread_local std::array<CryptoPP::byte, 4096> pool;
    thread_local std::size_t left = 0;
    if (n > pool.size()) {
        randombytes_buf(iv, n);
        return;
    }
    // With 12-byte IVs a full pool serves 341 draws (4092 bytes); the last 4 bytes are too few and
    // are dropped by the refill. No byte is handed out twice, since a repeated IV under one key
    // breaks GCM.
    if (left < n) {
        randombytes_buf(pool.data(), pool.size());
        left = pool.size();
    }
    std::memcpy(iv, pool.data() + (pool.size() - left), n);
    left -= n;
}

// header | IV | ciphertext | tag, with header | IV as the additional data. The key is set
// before the output is touched, so a key of a bad length leaves the output as it was.
std::size_t seal(const std::string& key, const void* data, std::size_t size, const void* header,
    std::size_t header_size, std::string& output)
{
    std::array<CryptoPP::byte, aes_gcm::iv_bytes> iv; // public: no wiped block needed
    draw_iv(iv.data(), iv.size());
    gcm::Encryption cipher;
    cipher.SetKeyWithIV(bytes(key), key.size(), iv.data(), iv.size());

    // For a header of 5 and 100 bytes of data the output is 133 bytes: header at 0, IV at 5,
    // ciphertext at 17, tag at 117. The resize may move the storage, so neither `data` nor
    // `header` may point into `output`.
    output.resize(header_size + size + aes_gcm::overhead_bytes);
    auto* out = bytes(output);
    if (header_size)
        std::memcpy(out, header, header_size);
    std::memcpy(out + header_size, iv.data(), iv.size());
    auto* ciphertext = out + header_size + iv.size();
    // The additional data is read from the output itself, where header and IV now lie side by
    // side; both must be copied there before this call.
    cipher.EncryptAndAuthenticate(ciphertext, ciphertext + size, aes_gcm::tag_bytes, iv.data(),
        static_cast<int>(iv.size()), out, header_size + iv.size(), bytes(data), size);
    return output.size();
}

// The caller has checked that `size` holds the header and the overhead. A tag that does not
// match wipes the output, which by then holds unauthenticated plaintext, and throws.
std::size_t open(const std::string& key, const void* input, std::size_t size, std::size_t header_size,
    std::string& output)
{
    const auto* in = bytes(input);
    const auto* iv = in + header_size;
    gcm::Decryption cipher;
    cipher.SetKeyWithIV(bytes(key), key.size(), iv, aes_gcm::iv_bytes);
    const auto* ciphertext = iv + aes_gcm::iv_bytes;
    // Unsigned arithmetic: without the caller's size check this would wrap to a huge length. A
    // 133-byte input with a header of 5 gives 100; one with nothing between IV and tag gives 0.
    const std::size_t length = size - header_size - aes_gcm::overhead_bytes;
    output.resize(length);
    if (!cipher.DecryptAndVerify(bytes(output), in + size - aes_gcm::tag_bytes, aes_gcm::tag_bytes, iv,
            static_cast<int>(aes_gcm::iv_bytes), in, header_size + aes_gcm::iv_bytes, ciphertext, length)) {
        // Wipe before clear, because clear only resets the length and leaves the bytes in storage.
        sodium_memzero(output.data(), output.size());
        output.clear();
        throw CryptoPP::HashVerificationFilter::HashVerificationFailed();
    }
    return length;
}

// A file that yields fewer bytes than its size said has shrunk or failed: never feed the
// cipher bytes that were not read.
void read_exactly(std::ifstream& in, void* buffer, std::size_t size, const path& file)
{
    in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
    if (static_cast<std::size_t>(in.gcount()) != size)
        throw exception("Failed to read " + file.string());
}

void show(const file_progress& progress, const void* data, std::size_t size)
{
    // Calling an empty std::function would throw, so no callback simply means no report.
    if (progress)
        progress(std::string_view(static_cast<const char*>(data), size));
}

// Opens the input at its end; the size is 0 when it cannot be opened or is empty.
std::uint64_t open_input(std::ifstream& in, const path& input)
{
    // Opening at the end lets tellg give the size without reading; seekg then returns to the first
    // byte for the caller.
    in.open(input.string(), std::ios::binary | std::ios::ate);
    if (!in)
        return 0;
    const auto end = in.tellg();
    // tellg answers -1 on failure, so this covers both an error and an empty file.
    if (end <= 0)
        return 0;
    in.seekg(0);
    return static_cast<std::uint64_t>(end);
}

// Removes the temporary output unless it was renamed into place.
class temporary_file
{
public:
    // The name is the output's with random hex digits in place of the percent signs, so parallel
    // runs do not collide. Staying in the output's directory keeps the later rename within one
    // file system.
    explicit temporary_file(const path& output)
        : path_(output.parent_path() / boost::filesystem::unique_path(output.filename().string() + ".%%%%-%%%%-%%%%.tmp"))
    {
    }
    ~temporary_file()
    {
        if (!kept_) {
            // The overload with an error code does not throw on a failed removal; an exception
            // leaving a destructor would end the program.
            boost::system::error_code ignored;
            boost::filesystem::remove(path_, ignored);
        }
    }
    // Two copies would each try to remove the same file.
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;

    const path& get() const { return path_; }
    void rename_to(const path& output)
    {
        // rename throws on failure, which leaves kept_ false, so the destructor still removes the
        // temporary file.
        boost::filesystem::rename(path_, output);
        kept_ = true;
    }

private:
    path path_;
    bool kept_ = false;
};

} // namespace

std::size_t aes_gcm::decrypted_size(std::size_t size) const
{
    // The check keeps the subtraction from wrapping: 27 gives 0, 28 gives 0 and 128 gives 100.
    return size < min_size() ? 0 : size - iv_size() - tag_bytes;
}

std::size_t aes_gcm::encrypted_size(std::size_t size) const
{
    return size + iv_size() + tag_bytes;
}

std::size_t aes_gcm::encrypt(const void* data, std::size_t size, std::string& output)
{
    std::shared_lock lock(key_lock());
    // Empty plaintext is refused here, although encrypted_size(0) answers 28. On this path the
    // output is left as it was.
    if (key().empty() || !data || !size)
        return 0;
    return seal(key(), data, size, nullptr, 0, output);
}

std::size_t aes_gcm::decrypt(const void* data, std::size_t size, std::string& output)
{
    std::shared_lock lock(key_lock());
    // A message of exactly 28 bytes passes and is verified, yet answers 0 because its plaintext is
    // empty; only a wrong tag throws.
    if (key().empty() || !data || size < min_size())
        return 0;
    return open(key(), data, size, 0, output);
}

std::size_t aes_gcm::encrypt_with_header(const void* data, std::size_t size, const void* header,
    std::size_t header_size, std::string& output)
{
    std::shared_lock lock(key_lock());
    // A null header is accepted only with a size of 0, where seal copies nothing.
    if (key().empty() || !data || !size || (!header && header_size))
        return 0;
    return seal(key(), data, size, header, header_size, output);
}

std::string aes_gcm::encrypt_with_header(const void* data, std::size_t size, const void* header, std::size_t header_size)
{
    std::string output;
    if (!encrypt_with_header(data, size, header, header_size, output))
        output.clear();
    return output;
}

std::string aes_gcm::encrypt_with_header(std::string_view data, std::string_view header)
{
    return encrypt_with_header(data.data(), data.size(), header.data(), header.size());
}

std::size_t aes_gcm::decrypt_with_header(const void* input, std::size_t size, std::size_t header_size, std::string& output)
{
    std::shared_lock lock(key_lock());
    // The first comparison must precede the subtraction, which would wrap for a size of 3 and a
    // header of 5. With a header of 5 the shortest accepted input is 33 bytes.
    if (key().empty() || !input || size < header_size || size - header_size < min_size())
        return 0;
    return open(key(), input, size, header_size, output);
}

std::string aes_gcm::decrypt_with_header(const void* input, std::size_t size, std::size_t header_size)
{
    std::string output;
    if (!decrypt_with_header(input, size, header_size, output))
        output.clear();
    return output;
}

std::string aes_gcm::decrypt_with_header(std::string_view input, std::size_t header_size)
{
    return decrypt_with_header(input.data(), input.size(), header_size);
}

std::uint64_t aes_gcm::encrypt_file(const path& input, const path& output)
{
    return encrypt_file(input, output, default_chunk_size, file_progress{});
}

std::uint64_t aes_gcm::encrypt_file(const path& input, const path& output, std::uint32_t chunk_size)
{
    return encrypt_file(input, output, chunk_size, file_progress{});
}

std::uint64_t aes_gcm::encrypt_file(const path& input, const path& output, const file_progress& progress)
{
    return encrypt_file(input, output, default_chunk_size, progress);
}

std::uint64_t aes_gcm::encrypt_file(const path& input, const path& output, std::uint32_t chunk_size,
    const file_progress& progress)
{
    std::shared_lock lock(key_lock());
    if (key().empty() || chunk_size == 0)
        return 0;
    std::ifstream in;
    const std::uint64_t input_size = open_input(in, input);
    if (input_size == 0)
        return 0;

    // Opening the sink truncates the output, so it waits until the key and input are known to be
    // usable. The input must be a different file.
    CryptoPP::FileSink sink(output.string().c_str(), true);
    CryptoPP::SecByteBlock iv(iv_size());
    draw_iv(iv, iv.size());
    // The IV goes straight to the sink, as the filter does not write out additional data.
    sink.Put(iv, iv.size());

    gcm::Encryption cipher;
    cipher.SetKeyWithIV(bytes(key()), key().size(), iv, iv.size());
    // The filter owns the Redirector, which only refers to the sink. Declared after the sink and
    // the cipher, the filter is destroyed before them.
    CryptoPP::AuthenticatedEncryptionFilter filter(cipher, new CryptoPP::Redirector(sink), false,
        static_cast<int>(tag_size()));
    // GCM takes the additional data before any content, so this channel is finished first.
    filter.ChannelPut(CryptoPP::AAD_CHANNEL, iv, iv.size());
    filter.ChannelMessageEnd(CryptoPP::AAD_CHANNEL);

    std::vector<CryptoPP::byte> buffer(std::min<std::uint64_t>(chunk_size, input_size));
    // An input of 2,500,000 bytes with the default chunk is read as 1,048,576, 1,048,576 and
    // 402,848 bytes. The callback sees the plaintext, and its counts add up to the input size.
    for (std::uint64_t offset = 0; offset < input_size;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size, input_size - offset));
        read_exactly(in, buffer.data(), count, input);
        show(progress, buffer.data(), count);
        filter.ChannelPut(CryptoPP::DEFAULT_CHANNEL, buffer.data(), count);
        offset += count;
    }
    // Ending the message makes the filter append the tag.
    filter.ChannelMessageEnd(CryptoPP::DEFAULT_CHANNEL);
    return input_size + overhead_size();
}

std::uint64_t aes_gcm::decrypt_file(const path& input, const path& output)
{
    return decrypt_file(input, output, default_chunk_size, file_progress{});
}

std::uint64_t aes_gcm::decrypt_file(const path& input, const path& output, std::uint32_t chunk_size)
{
    return decrypt_file(input, output, chunk_size, file_progress{});
}

std::uint64_t aes_gcm::decrypt_file(const path& input, const path& output, const file_progress& progress)
{
    return decrypt_file(input, output, default_chunk_size, progress);
}

std::uint64_t aes_gcm::decrypt_file(const path& input, const path& output, std::uint32_t chunk_size,
    const file_progress& progress)
{
    std::shared_lock lock(key_lock());
    if (key().empty() || chunk_size == 0)
        return 0;
    std::ifstream in;
    const std::uint64_t input_size = open_input(in, input);
    // This also covers the 0 that open_input answers on failure, and keeps the subtractions below
    // from wrapping.
    if (input_size < min_size())
        return 0;

    // The plaintext is written before the tag can be checked, so it goes to a temporary file
    // that only a verified tag moves into place.
    temporary_file temporary(output);
    {
        // The inner block ends the sink's life, closing the file before it is renamed.
        CryptoPP::FileSink sink(temporary.get().string().c_str(), true);

        CryptoPP::SecByteBlock iv(iv_size());
        read_exactly(in, iv, iv.size(), input);
        // When opening, the callback sees the IV, the ciphertext and the tag, which together make
        // up the input size.
        show(progress, iv, iv.size());

        gcm::Decryption cipher;
        cipher.SetKeyWithIV(bytes(key()), key().size(), iv, iv.size());
        // The default flags expect the tag at the end of the data and throw when it does not
        // match.
        CryptoPP::AuthenticatedDecryptionFilter filter(cipher, new CryptoPP::Redirector(sink),
            CryptoPP::AuthenticatedDecryptionFilter::DEFAULT_FLAGS, static_cast<int>(tag_size()));
        filter.ChannelPut(CryptoPP::AAD_CHANNEL, iv, iv.size());
        filter.ChannelMessageEnd(CryptoPP::AAD_CHANNEL);

        // The tag has its own buffer, so any chunk size works.
        const std::uint64_t end = input_size - tag_size();
        // Offsets count from the start of the file: an input of 2,500,028 bytes has ciphertext
        // from 12 up to 2,500,012.
        std::uint64_t offset = iv_size();
        std::vector<CryptoPP::byte> buffer(std::min<std::uint64_t>(chunk_size, end - offset));
        // For a 28-byte input `end` equals `offset`, and the body runs once with a count of 0.
        do {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size, end - offset));
            read_exactly(in, buffer.data(), count, input);
            show(progress, buffer.data(), count);
            filter.ChannelPut(CryptoPP::DEFAULT_CHANNEL, buffer.data(), count);
            offset += count;
        } while (offset < end);

        CryptoPP::SecByteBlock tag(tag_size());
        read_exactly(in, tag, tag.size(), input);
        show(progress, tag, tag.size());
        filter.ChannelPut(CryptoPP::DEFAULT_CHANNEL, tag, tag.size());
        // The tag is checked here. A mismatch throws past the rename, and the destructor of
        // `temporary` removes the plaintext already written.
        filter.ChannelMessageEnd(CryptoPP::DEFAULT_CHANNEL);
    }
    temporary.rename_to(output);
    return input_size - overhead_size();
}

} // namespace tav
