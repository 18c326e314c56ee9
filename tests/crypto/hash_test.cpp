/*
 * Checks ten hash functions, found by name or by number, against published digests, then how one
 * hash object carries its running message and how content and files are hashed. update adds to the
 * running message; digest and final add their argument, return the result and start over with an
 * empty message. random leaves the running message as it was. The content and file hashes are
 * SHA-512, with base58 forms on top.
 */
#include "crypto/hash_impl.h"

#include "core/hex.h"
#include "core/temp_folder.h"
#include "crypto/base58.h"
#include "crypto/content_hash.h"

#include <gtest/gtest.h>

#include <cryptopp/secblock.h>

#include <fstream>
#include <vector>

namespace tav {
namespace {

using namespace std::string_view_literals;

// Digests of the published examples: the empty message, "abc" and the two-block message.
struct known_answer {
    // Serves both as the lookup key for make_hash_by_name and as the label in failure output.
    const char* name;
    const char* empty;
    const char* abc;
    const char* two_blocks;
};

// 56 bytes: with the padding byte and the 8-byte length, MD5, SHA-1, SHA-224 and SHA-256 need 65,
// one more than their 64-byte block. The others have larger blocks and fit it into one.
constexpr std::string_view two_block_message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

// The order matters twice: a row's position plus one is its number for make_hash, and the tests
// below take answers[5] as SHA-512. New rows belong at the end.
const known_answer answers[] = {
    {"md5", "d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72", "8215ef0796a20bcaaae116d3876c664a"},
    {"sha1", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "a9993e364706816aba3e25717850c26c9cd0d89d",
        "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"sha224", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
        "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
        "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
    {"sha256", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"sha384",
        "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
        "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
        "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b"},
    {"sha512",
        "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
        "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
    {"sha3_224", "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7",
        "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf",
        "8a24108b154ada21c9fd5574494479ba5c7e7ab76ef264ead0fcce33"},
    {"sha3_256", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
        "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532",
        "41c0dba2a9d6240849100376a8235e2c82e1b9998a999e21db32dd97496d3376"},
    {"sha3_384",
        "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5f004",
        "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25",
        "991c665755eb3a4b6bbdfb75c78a492e8c56a22c5c4d7e429bfdbc32b9d4ad5aa04a1f076e62fea19eef51acd0657c22"},
    {"sha3_512",
        "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac558f500199d95b6d3e301758586281dcd26",
        "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0",
        "04a371e84ecfb5b8b77cb48610fca8182dd457ce6f326a0fd3d7ec2f1e91636dee691fbe0c985302ba1b0d8dc78c086346b533b49c030d99a27daf1139d6e75e"},
};

TEST(hash, known_answers_by_name_and_number)
{
    std::uint32_t number = 0;
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        // Raised before use, so numbers run from 1 for md5 to 10 for sha3_512.
        ++number;
        auto h = make_hash_by_name(a.name);
        ASSERT_TRUE(h);
        // Two hex digits stand for one byte, so md5's 32 digits mean a digest of 16.
        EXPECT_EQ(h->digest_size() * 2, std::string_view(a.empty).size());
        // With no update before it, final hashes the empty message; the digests that follow show
        // that the object can be used again straight away.
        EXPECT_EQ(to_hex(h->final()), a.empty);
        EXPECT_EQ(to_hex(h->digest(""sv)), a.empty);
        EXPECT_EQ(to_hex(h->digest("abc"sv)), a.abc);
        EXPECT_EQ(to_hex(h->digest(two_block_message)), a.two_blocks);
        EXPECT_EQ(to_hex(make_hash(number)->digest("abc"sv)), a.abc);
    }
    // Numbers start at 1 and end at 10; those just outside give a null pointer, not an exception.
    EXPECT_FALSE(make_hash(0));
    EXPECT_FALSE(make_hash(11));
}

TEST(hash, names_match_only_ignoring_case)
{
    // Only letter case is ignored when names are compared.
    for (auto name : {"SHA512"sv, "Sha512"sv, "sHa512"sv}) {
        SCOPED_TRACE(name);
        auto h = make_hash_by_name(name);
        ASSERT_TRUE(h);
        EXPECT_EQ(to_hex(h->digest("abc"sv)), answers[5].abc);
    }
    EXPECT_TRUE(make_hash_by_name("SHA3_256"));
    // Hyphens, spaces, a shortened name and an extended one must all miss: a prefix match would
    // let "sha51" or "sha5122" through.
    for (auto name : {"sha-512"sv, "sha512 "sv, " sha512"sv, "sha3-256"sv, ""sv, "sha51"sv, "sha5122"sv})
        EXPECT_FALSE(make_hash_by_name(name)) << name;
}

TEST(hash, running_message_and_input_forms)
{
    sha512_hash h;
    h.update("a"sv);
    h.update("b"sv);
    // The running "ab" plus the argument "c" gives the hash of "abc".
    EXPECT_EQ(to_hex(h.digest("c"sv)), answers[5].abc);
    // The same call now equals a fresh object's hash of "c", because the digest before it reset
    // the running message.
    EXPECT_EQ(h.digest("c"sv), sha512_hash().digest("c"sv));
    EXPECT_EQ(to_hex(h.final("abc"sv)), answers[5].abc);

    const std::vector<std::uint32_t> units = {0x01020304, 0xa0b0c0d0, 7};
    // A span is hashed as its bytes lie in memory, 3 * 4 = 12 here, so the digest of such units
    // depends on the machine's byte order.
    const std::string_view memory(reinterpret_cast<const char*>(units.data()), units.size() * 4);
    EXPECT_EQ(h.digest(std::span<const std::uint32_t>(units)), h.digest(memory));
    EXPECT_EQ(h.digest(CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte*>("abc"), 3)),
        h.digest("abc"sv));

    // Leaves a message half done, so that the digest after the two random calls shows whether they
    // disturbed it.
    h.update("ab"sv);
    const std::string r1 = h.random();
    const std::string r2 = h.random();
    // The same 64 bytes as a SHA-512 digest.
    EXPECT_EQ(r1.size(), 64u);
    EXPECT_NE(r1, r2);
    EXPECT_EQ(to_hex(h.digest("c"sv)), answers[5].abc);
}

TEST(hash, content_and_file_hashes_are_sha512)
{
    EXPECT_EQ(to_hex(content_hash("abc"sv)), answers[5].abc);
    EXPECT_EQ(content_hash_base58("abc"sv), base58_encode(content_hash("abc"sv)));

    // Past one read piece, so the file is hashed in two.
    std::string bytes(file_hash_chunk_bytes + 3, '\0');
    // 31 is odd, so the pattern runs through all 256 byte values before it repeats.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31);
    test::temp_folder folder;
    const std::string path = folder / "stored";
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before file_hash reads it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(file_hash(path), content_hash(bytes));
    EXPECT_EQ(file_hash_base58(path), content_hash_base58(bytes));
    // A missing file hashes like an empty one, so the result alone cannot tell a caller that the
    // file was not there.
    EXPECT_EQ(to_hex(file_hash(folder / "missing")), answers[5].empty);
}

} // namespace
} // namespace tav
