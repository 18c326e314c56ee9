/*
 * Exercises sealing and opening in memory. A sealed message is the header, if there is one, then a
 * 12-byte IV, the ciphertext and a 16-byte tag; the header and the IV, in that order, are
 * authenticated as additional data but not encrypted. Input that cannot be processed, or a cipher
 * without a key, gives 0 or an empty string and leaves the output alone, while a message that
 * fails authentication throws. Fixed vectors pin the layout, and the other tests use random keys.
 */
#include "crypto/aes_gcm.h"

#include "core/file_util.h"
#include "core/temp_folder.h"
#include "unhex.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tav {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

const std::string zero_key(32, '\0');
const std::string zero_iv(12, '\0');
const std::string zero_block(16, '\0');
// AES-256-GCM of 16 zero bytes under the zero key and IV; the tags below come from an
// independent GCM implementation.
const std::string zero_ciphertext = test::unhex("cea7403d4d606b6e074ec5d3baf39d18");

TEST(aes_gcm, known_answers)
{
    aes_gcm cipher(zero_key);
    // The additional data enters the tag but not the ciphertext, so the rows share one ciphertext
    // and differ in the tag.
    struct row {
        const char* name;
        std::string header;
        std::string tag;
        // True where the tag was computed over the additional data the class itself uses, header
        // then IV.
        bool opens;
    };
    const row rows[] = {
        {"IV as the additional data", "", "61e610b9280d109dc9cbbacc64ec1fa4", true},
        {"no additional data", "", "d0d1c8a799996bf0265b98b5d48ab919", false},
        {"header then IV", "\x01\x02\x03\x04", "ca19a8504cc0c98c2d4320380e5bdbc1", true},
        {"IV then header", "\x01\x02\x03\x04", "56b2015e7096eed15d4df5d3da818f95", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string box = r.header + zero_iv + zero_ciphertext + test::unhex(r.tag);
        if (r.opens)
            EXPECT_EQ(cipher.decrypt_with_header(box, r.header.size()), zero_block);
        else
            EXPECT_THROW(cipher.decrypt_with_header(box, r.header.size()), std::exception);
    }
    // The plain form is the header form with no header.
    EXPECT_EQ(cipher.decrypt(zero_iv + zero_ciphertext + test::unhex("61e610b9280d109dc9cbbacc64ec1fa4")), zero_block);
}

TEST(aes_gcm, round_trips_and_sizes)
{
    aes_gcm cipher(aes_gcm::key_bytes);
    // Plain arithmetic, 12 + 16; encrypt itself refuses an empty message.
    EXPECT_EQ(cipher.encrypted_size(0), 28u);
    EXPECT_EQ(cipher.decrypted_size(28), 0u);
    // Below the minimum the answer is 0, where a bare unsigned 27 - 28 would wrap to a huge size.
    EXPECT_EQ(cipher.decrypted_size(27), 0u);
    EXPECT_EQ(cipher.overhead_size(), 28u);
    EXPECT_EQ(cipher.min_size(), 28u);

    // One below, at and one above the 16-byte AES block: GCM does not pad, so the overhead stays
    // at 28.
    for (std::size_t size : {1u, 15u, 16u, 17u, 1000u}) {
        SCOPED_TRACE(size);
        const std::string plain(size, 'p');
        std::string sealed;
        ASSERT_EQ(cipher.encrypt(plain.data(), plain.size(), sealed), size + 28);
        EXPECT_EQ(sealed.size(), size + 28);
        // Filled beforehand to show that the output is replaced, not appended to.
        std::string opened = "stale";
        EXPECT_EQ(cipher.decrypt(sealed.data(), sealed.size(), opened), size);
        EXPECT_EQ(opened, plain);

        const std::string again = cipher.encrypt(plain);
        // The first 12 bytes are the IV, which must be new for each message: under one key, a
        // repeated IV gives away the XOR of two plaintexts and lets tags be forged.
        EXPECT_NE(again.substr(0, 12), sealed.substr(0, 12));
        EXPECT_EQ(cipher.decrypt(again), plain);
    }

    // The empty header gives the plain layout, and opening never hands back the header.
    EXPECT_EQ(cipher.decrypt(cipher.encrypt_with_header("abc"sv, ""sv)), "abc");
    EXPECT_EQ(cipher.decrypt_with_header(cipher.encrypt("abc"sv), 0), "abc");
    // The header travels in the clear at the front, and opening needs its length because the box
    // does not record it.
    const std::string boxed = cipher.encrypt_with_header("abc"sv, "head"sv);
    EXPECT_EQ(boxed.size(), 4u + 3u + 28u);
    EXPECT_EQ(boxed.substr(0, 4), "head");
    EXPECT_EQ(cipher.decrypt_with_header(boxed, 4), "abc");
}

// IVs are drawn from a per-thread stock refilled from the system: across refills and threads
// none may come back.
TEST(aes_gcm, ivs_do_not_repeat_across_refills_and_threads)
{
    // One cipher is shared by the workers, so encrypt has to work when called from several threads
    // at once.
    aes_gcm cipher(aes_gcm::key_bytes);
    constexpr int threads = 4;
    constexpr int per_thread = 2000; // several refills of the stock each
    // Sized before the threads start, so each worker touches only its own inner vector and no lock
    // is needed.
    std::vector<std::vector<std::string>> ivs(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i)
                ivs[t].push_back(cipher.encrypt("x"sv).substr(0, aes_gcm::iv_bytes));
        });
    for (auto& worker : workers)
        worker.join();
    std::set<std::string> seen;
    for (const auto& list : ivs)
        seen.insert(list.begin(), list.end());
    // The set drops duplicates, so a single repeated IV among the 4 * 2000 = 8000 makes the count
    // fall short.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * per_thread));
}

TEST(aes_gcm, refusals_return_zero_and_leave_output_alone)
{
    aes_gcm cipher(aes_gcm::key_bytes);
    aes_gcm keyless;
    const std::string sealed = cipher.encrypt("abc"sv);
    std::string output = "untouched";

    EXPECT_EQ(cipher.encrypt("", 0, output), 0u);
    EXPECT_EQ(cipher.encrypt(nullptr, 5, output), 0u);
    EXPECT_EQ(keyless.encrypt("abc", 3, output), 0u);
    EXPECT_EQ(keyless.decrypt(sealed.data(), sealed.size(), output), 0u);
    // 40 is a long enough size, so it is the null pointer that causes the refusal.
    EXPECT_EQ(cipher.decrypt(nullptr, 40, output), 0u);
    EXPECT_EQ(cipher.decrypt(sealed.data(), 27, output), 0u);
    // The sealed message has 3 + 28 = 31 bytes; less a header of 8 that leaves 23, under the
    // minimum of 28.
    EXPECT_EQ(cipher.decrypt_with_header(sealed.data(), sealed.size(), 8, output), 0u);
    // The header is longer than the whole input, a case where size minus header would wrap if it
    // were not checked first.
    EXPECT_EQ(cipher.decrypt_with_header(sealed.data(), 4, 8, output), 0u);
    EXPECT_EQ(output, "untouched");
    EXPECT_TRUE(cipher.encrypt(""sv).empty());
    EXPECT_TRUE(cipher.encrypt_with_header(""sv, "head"sv).empty());
}

TEST(aes_gcm, every_changed_byte_is_refused)
{
    aes_gcm cipher(aes_gcm::key_bytes);
    // 4 + 12 + 20 + 16 = 52 bytes, so the loop reaches the header, the IV, the ciphertext and the
    // tag.
    const std::string boxed = cipher.encrypt_with_header("twenty bytes of text"sv, "head"sv);
    for (std::size_t i = 0; i < boxed.size(); ++i) {
        SCOPED_TRACE(i);
        std::string changed = boxed;
        changed[i] ^= 0x01;
        // Declared inside the loop, so the check for emptiness cannot be met or spoiled by an
        // earlier round.
        std::string output;
        EXPECT_THROW(cipher.decrypt_with_header(changed.data(), changed.size(), 4, output), std::exception);
        EXPECT_TRUE(output.empty()) << "unauthenticated plaintext left in the output";
    }
    // A changed length moves the 16 bytes taken as the tag, so cutting and extending both fail
    // authentication.
    EXPECT_THROW(cipher.decrypt_with_header(boxed.substr(0, boxed.size() - 1), 4), std::exception);
    EXPECT_THROW(cipher.decrypt_with_header(boxed + "x", 4), std::exception);
    EXPECT_THROW(aes_gcm(aes_gcm::key_bytes).decrypt_with_header(boxed, 4), std::exception);
}

TEST(aes_gcm, key_lifecycle)
{
    aes_gcm cipher;
    EXPECT_FALSE(cipher.valid());
    EXPECT_TRUE(cipher.empty());

    cipher.generate_key(32);
    EXPECT_TRUE(cipher.valid());
    EXPECT_EQ(cipher.size(), 32u);
    // Copies carry the key: what the original seals, a copy of the copy opens.
    const aes_gcm copy(cipher);
    const std::string sealed = cipher.encrypt("abc"sv);
    EXPECT_EQ(copy.get_key_size(), 32u);
    EXPECT_EQ(aes_gcm(copy).decrypt(sealed), "abc");

    aes_gcm other(32);
    EXPECT_THROW(other.decrypt(sealed), std::exception);
    other = copy;
    EXPECT_EQ(other.decrypt(sealed), "abc");

    // The new key replaces the old one for good, so messages sealed before can no longer be opened
    // with this object.
    cipher.generate_key(32);
    EXPECT_THROW(cipher.decrypt(sealed), std::exception);

    cipher.clear();
    EXPECT_FALSE(cipher.valid());
    EXPECT_TRUE(cipher.invalid());
    EXPECT_EQ(cipher.get_key_size(), 0u);
    // Back in the keyless state, encrypt refuses with an empty result and does not throw.
    EXPECT_TRUE(cipher.encrypt("abc"sv).empty());

    cipher.set_key(zero_key);
    EXPECT_EQ(cipher.decrypt(zero_iv + zero_ciphertext + test::unhex("61e610b9280d109dc9cbbacc64ec1fa4")), zero_block);
    cipher.set_key(""sv);
    EXPECT_TRUE(cipher.empty());

    // A key AES does not accept throws on use and leaves the output as it was.
    cipher.set_key(std::string(20, 'k'));
    // set_key took the 20 bytes without complaint; AES keys have 16, 24 or 32, and the error shows
    // only when encrypt uses the key.
    std::string output = "untouched";
    EXPECT_THROW(cipher.encrypt("abc", 3, output), std::exception);
    EXPECT_EQ(output, "untouched");
}

TEST(aes_gcm, whole_file_forms)
{
    test::temp_folder tmp;
    aes_gcm cipher(aes_gcm::key_bytes);
    // The path argument selects the overload that reads a file; a missing file gives an empty
    // result, not an exception.
    EXPECT_TRUE(cipher.decrypt(path(tmp / "missing")).empty());
    EXPECT_TRUE(cipher.encrypt(path(tmp / "missing")).empty());

    write_file(path(tmp / "plain"), "file content"sv);
    write_file(path(tmp / "sealed"), cipher.encrypt(path(tmp / "plain")));
    EXPECT_EQ(cipher.decrypt(path(tmp / "sealed")), "file content");
}

} // namespace
} // namespace tav
