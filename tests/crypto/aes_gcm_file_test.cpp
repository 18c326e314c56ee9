/*
 * Exercises sealing and opening from one file to another, where a sealed file is a 12-byte IV, the
 * ciphertext and a 16-byte tag. Each test gets its own temporary folder and a cipher with a key of
 * its own, writes its input through the fixture's helpers and reads the result back. Three
 * outcomes are told apart: a byte count for success, 0 with no output file for a refusal, and an
 * exception for a failed opening or an output that cannot be created.
 */
#include "crypto/aes_gcm.h"

#include "core/file_util.h"
#include "core/temp_folder.h"
#include "unhex.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <vector>

namespace tav {
namespace {

namespace fs = boost::filesystem;
using namespace std::string_view_literals;

class aes_gcm_file : public ::testing::Test
{
protected:
    path at(const std::string& name) const { return path(tmp / name); }
    void write(const std::string& name, std::string_view data) const { write_file(at(name), data); }
    std::string read(const std::string& name) const { return read_file(at(name)); }
    std::size_t entries() const
    {
        // Counts the folder's direct entries only, which is enough to show a stray file next to
        // the expected ones.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()));
    }

    test::temp_folder tmp;
    aes_gcm cipher{aes_gcm::key_bytes};
};

// The lengths of the views a progress callback is shown.
struct recorder {
    std::vector<std::size_t> sizes;
    std::string seen;
    file_progress callback()
    {
        // Captures this, so the recorder must outlive the call and stay where it is while the
        // callback is in use.
        return [this](std::string_view block) {
            sizes.push_back(block.size());
            seen.append(block);
        };
    }
};

TEST_F(aes_gcm_file, round_trips_through_files_and_memory)
{
    write("one", "x");
    EXPECT_EQ(cipher.encrypt_file(at("one"), at("one.sealed")), 29u);
    EXPECT_EQ(fs::file_size(at("one.sealed")), 29u);
    EXPECT_EQ(cipher.decrypt_file(at("one.sealed"), at("one.opened")), 1u);
    EXPECT_EQ(read("one.opened"), "x");
    // One-byte chunks must still piece together the IV and the tag, and the output of the call
    // before is replaced.
    EXPECT_EQ(cipher.decrypt_file(at("one.sealed"), at("one.opened"), 1), 1u);
    EXPECT_EQ(read("one.opened"), "x");

    const std::string big(aes::default_chunk_size + 5, 'b');
    write("big", big);
    ASSERT_EQ(cipher.encrypt_file(at("big"), at("big.sealed")), big.size() + 28);
    // 7 splits the 16-byte AES blocks across chunks, while the default size leaves a last chunk of
    // 5 bytes.
    for (std::uint32_t chunk : {7u, 16u, 65536u, aes::default_chunk_size}) {
        SCOPED_TRACE(chunk);
        ASSERT_EQ(cipher.decrypt_file(at("big.sealed"), at("big.opened"), chunk), big.size());
        EXPECT_TRUE(read("big.opened") == big);
    }
    // The same layout as a sealed message, both ways.
    EXPECT_TRUE(cipher.decrypt(at("big.sealed")) == big);
    write("memory.sealed", cipher.encrypt("from memory"sv));
    EXPECT_EQ(cipher.decrypt_file(at("memory.sealed"), at("memory.opened")), 11u);
    EXPECT_EQ(read("memory.opened"), "from memory");

    ASSERT_EQ(cipher.encrypt_file(at("one"), at("one.again")), 29u);
    EXPECT_NE(read("one.again"), read("one.sealed"));
}

TEST_F(aes_gcm_file, progress_sees_every_byte_read)
{
    const std::string plain(40, 'c');
    write("plain", plain);
    recorder sealing;
    ASSERT_EQ(cipher.encrypt_file(at("plain"), at("sealed"), 16, sealing.callback()), 68u);
    EXPECT_EQ(sealing.sizes, (std::vector<std::size_t>{16, 16, 8}));
    EXPECT_EQ(sealing.seen, plain);

    recorder opening;
    ASSERT_EQ(cipher.decrypt_file(at("sealed"), at("opened"), 16, opening.callback()), 40u);
    // The IV and the tag arrive as views of their own: 12 + (16 + 16 + 8) + 16 = 68, the sealed
    // size.
    EXPECT_EQ(opening.sizes, (std::vector<std::size_t>{12, 16, 16, 8, 16}));
    EXPECT_EQ(opening.seen, read("sealed"));

    // An empty message, sealed by another implementation: IV, no ciphertext, tag.
    aes_gcm zero(std::string(32, '\0'));
    write("empty.sealed", std::string(12, '\0') + test::unhex("e23852e576d14dd446f3968874add536"));
    recorder empty;
    // 0 is also the true length of an empty message, so it is the output file that tells this
    // success from a refusal.
    EXPECT_EQ(zero.decrypt_file(at("empty.sealed"), at("empty.opened"), empty.callback()), 0u);
    EXPECT_EQ(empty.sizes, (std::vector<std::size_t>{12, 0, 16}));
    EXPECT_TRUE(fs::exists(at("empty.opened")));
    EXPECT_EQ(fs::file_size(at("empty.opened")), 0u);
}

TEST_F(aes_gcm_file, nothing_to_do_creates_nothing)
{
    write("empty", "");
    // One byte short of the 28 that IV and tag take on their own.
    write("short", std::string(27, 's'));
    write("plain", "plain");
    EXPECT_EQ(cipher.encrypt_file(at("empty"), at("out1")), 0u);
    EXPECT_EQ(cipher.encrypt_file(at("missing"), at("out2")), 0u);
    EXPECT_EQ(cipher.decrypt_file(at("short"), at("out3")), 0u);
    EXPECT_EQ(cipher.decrypt_file(at("missing"), at("out4")), 0u);
    EXPECT_EQ(aes_gcm().encrypt_file(at("plain"), at("out5")), 0u);
    EXPECT_EQ(cipher.encrypt_file(at("plain"), at("out6"), 0), 0u);
    EXPECT_EQ(entries(), 3u);

    EXPECT_THROW(cipher.encrypt_file(at("plain"), at("no/such/folder")), std::exception);
}

TEST_F(aes_gcm_file, a_changed_file_leaves_no_plaintext_behind)
{
    write("plain", "secret plaintext that must not leak");
    const std::uint64_t size = cipher.encrypt_file(at("plain"), at("sealed"));
    const std::string sealed = read("sealed");
    ASSERT_EQ(sealed.size(), size);
    // Flips one bit in each byte of IV, ciphertext and tag in turn. The tag can be judged only
    // once all the ciphertext has been read.
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        SCOPED_TRACE(i);
        std::string changed = sealed;
        changed[i] ^= 0x01;
        write("changed", changed);
        EXPECT_THROW(cipher.decrypt_file(at("changed"), at("opened"), 16), std::exception);
        EXPECT_FALSE(fs::exists(at("opened")));
    }
    // A failed opening does not replace an earlier output either.
    write("opened", "earlier");
    // Still longer than 28 bytes, so it is not refused as too short: the last 16 bytes, now
    // shifted by one, are taken as the tag and do not match.
    write("changed", sealed.substr(0, sealed.size() - 1));
    EXPECT_THROW(cipher.decrypt_file(at("changed"), at("opened")), std::exception);
    EXPECT_EQ(read("opened"), "earlier");
    EXPECT_EQ(entries(), 4u) << "a temporary file was left behind";
}

} // namespace
} // namespace tav
