/*
 * Checks that the handshake request and response keep their fields at fixed byte offsets, refuse
 * wrong widths, and read the same through their views. Tables of setters, getters, offsets and
 * widths drive the layout test and also fill the packets for the view comparison. The signature
 * test puts real keys and signatures into a packet, copies it to a plain byte string, verifies
 * that through a view, and repeats this with one bit flipped at each border of the layout.
 * Everything in the signed part has to be set before signing.
 */
#include "net/handshake_request.h"
#include "net/handshake_request_view.h"
#include "net/handshake_response.h"
#include "net/handshake_response_view.h"
#include "crypto/key_hash.h"

#include "core/security_exception.h"
#include "crypto/dilithium_object.h"
#include "crypto/dilithium_verifier.h"
#include "crypto/ed25519_object.h"
#include "crypto/ed25519_verifier.h"
#include "crypto/random.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>
#include <string>

namespace tav {
namespace {

// One field of a packet, with pointers to its setter and getter so that one loop can drive every
// field. Offset and width count bytes from the start of data(), and message is the exact text a
// refused width must give.
template <typename Packet>
struct setter_row
{
    const char* name;
    void (Packet::*set)(std::string_view);
    std::string_view (Packet::*get)() const noexcept;
    std::size_t offset;
    std::size_t width;
    const char* message;
};

// The fields lie back to back, so each offset is the one before plus its width: 1568 + 32 = 1600,
// 1600 + 2592 = 4192, 4192 + 64 = 4256. The last field ends at 4256 + 4595 = 8851, the smallest
// length a request view accepts.
const setter_row<handshake_request> request_rows[] = {
    {"kyber", &handshake_request::set_kyber_public_key, &handshake_request::kyber_public_key, 0, 1568,
     "Invalid handshake_request kyber public_key size"},
    {"ed25519", &handshake_request::set_ed25519_public_key, &handshake_request::ed25519_public_key, 1568, 32,
     "Invalid handshake_request ed25519 public_key size"},
    {"dilithium", &handshake_request::set_dilithium_public_key, &handshake_request::dilithium_public_key, 1600,
     2592, "Invalid handshake_request dilithium public_key size"},
    {"ed25519 signature", &handshake_request::set_ed25519_signature, &handshake_request::ed25519_signature, 4192,
     64, "Invalid handshake_request ed25519 signature size"},
    {"dilithium signature", &handshake_request::set_dilithium_signature,
     &handshake_request::dilithium_signature, 4256, 4595, "Invalid handshake_request dilithium signature size"},
};

// From the kyber key on, the order and widths are the request's, moved up by 4 + 1568 = 1572
// bytes. The last field ends at 5828 + 4595 = 10423, the smallest length a response view accepts.
const setter_row<handshake_response> response_rows[] = {
    {"session", &handshake_response::set_session_id, &handshake_response::session_id, 0, 4,
     "Invalid handshake_response session_id size"},
    {"cipher text", &handshake_response::set_kyber_cipher_text, &handshake_response::kyber_cipher_text, 4, 1568,
     "Invalid handshake_response kyber cipher_text size"},
    {"kyber", &handshake_response::set_kyber_public_key, &handshake_response::kyber_public_key, 1572, 1568,
     "Invalid handshake_response kyber public_key size"},
    {"ed25519", &handshake_response::set_ed25519_public_key, &handshake_response::ed25519_public_key, 3140, 32,
     "Invalid handshake_response ed25519 public_key size"},
    {"dilithium", &handshake_response::set_dilithium_public_key, &handshake_response::dilithium_public_key, 3172,
     2592, "Invalid handshake_response dilithium public_key size"},
    {"ed25519 signature", &handshake_response::set_ed25519_signature, &handshake_response::ed25519_signature,
     5764, 64, "Invalid handshake_response ed25519 signature size"},
    {"dilithium signature", &handshake_response::set_dilithium_signature,
     &handshake_response::dilithium_signature, 5828, 4595, "Invalid handshake_response dilithium signature size"},
};

// Each field set to fresh bytes lands at its offset, reads back through the packet and the
// view, and a wrong width is refused with the field's own text, leaving the packet as it was.
template <typename Packet, typename View, std::size_t N>
void check_fields(const setter_row<Packet> (&rows)[N])
{
    Packet packet;
    std::vector<std::string> values;
    ASSERT_TRUE(View(packet.data().data(), packet.data().size()).valid());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Random bytes, so that a setter or getter working at another field's offset gives a
        // mismatch, kept in row order for the second pass.
        values.push_back(random_bytes(row.width));
        (packet.*row.set)(values.back());
        const std::string before(packet.data());
        for (std::size_t wrong : {std::size_t{0}, row.width - 1, row.width + 1}) {
            try {
                (packet.*row.set)(std::string(wrong, 'x'));
                ADD_FAILURE() << "width " << wrong << " accepted";
            } catch (const security_exception& e) {
                EXPECT_STREQ(e.what(), row.message);
            }
        }
        EXPECT_EQ(packet.data(), before);
    }
    // Read back only after every field is set: a setter that ran over into a neighbour's bytes
    // could go unseen if each field were checked right after its own set.
    std::size_t i = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ((packet.*row.get)(), values[i]);
        EXPECT_EQ(packet.data().substr(row.offset, row.width), values[i]);
        ++i;
    }
}

TEST(handshake, fields_sit_at_their_offsets_and_refuse_wrong_widths)
{
    check_fields<handshake_request, handshake_request_view>(request_rows);
    check_fields<handshake_response, handshake_response_view>(response_rows);
}

TEST(handshake, views_read_the_same_bytes_as_the_packet)
{
    handshake_response response;
    for (const auto& row : response_rows)
        (response.*row.set)(random_bytes(row.width));
    handshake_response_view view(response.data().size(), response.data().data());
    ASSERT_FALSE(view.empty());
    EXPECT_EQ(view.data(), response.data());
    EXPECT_EQ(view.session_id(), response.session_id());
    EXPECT_EQ(view.kyber_cipher_text(), response.kyber_cipher_text());
    EXPECT_EQ(view.kyber_public_key(), response.kyber_public_key());
    // Equal addresses, not just equal bytes: the view points into the packet's buffer, so it must
    // not be used after that buffer is gone.
    EXPECT_EQ(view.kyber_public_key().data(), response.data().data() + 1572);
    EXPECT_EQ(view.ed25519_public_key(), response.ed25519_public_key());
    EXPECT_EQ(view.dilithium_public_key(), response.dilithium_public_key());
    EXPECT_EQ(view.ed25519_signature(), response.ed25519_signature());
    EXPECT_EQ(view.dilithium_signature(), response.dilithium_signature());
    EXPECT_EQ(view.signed_data(), response.data().substr(0, 5764));

    handshake_request request;
    for (const auto& row : request_rows)
        (request.*row.set)(random_bytes(row.width));
    EXPECT_EQ(request.signed_data(), request.data().substr(0, 4192));
    handshake_request_view request_view(request.data().data(), request.data().size());
    EXPECT_EQ(request_view.kyber_public_key(), request.kyber_public_key());
    EXPECT_EQ(request_view.ed25519_public_key(), request.ed25519_public_key());
    EXPECT_EQ(request_view.dilithium_public_key(), request.dilithium_public_key());
    EXPECT_EQ(request_view.ed25519_signature(), request.ed25519_signature());
    EXPECT_EQ(request_view.dilithium_signature(), request.dilithium_signature());
    EXPECT_EQ(request_view.dilithium_signature().data(), request.data().data() + 4256);
    EXPECT_EQ(request_view.signed_data(), request.data().substr(0, 4192));
}

TEST(handshake, views_accept_only_lengths_within_the_limits)
{
    const std::string bytes(13029, '\x5a');
    struct row
    {
        std::size_t size;
        bool request;
        bool response;
    };
    // A request takes 8851 to 11063 bytes and a response 10423 to 13028, both ends included, and
    // each end is tried with the length just outside it. From 10423 to 11063 both views accept, so
    // a length alone does not tell which packet it is.
    for (row r : {row{0, false, false}, row{8850, false, false}, row{8851, true, false}, row{11063, true, true},
                  row{11064, false, true}, row{10422, true, false}, row{10423, true, true}, row{13028, false, true},
                  row{13029, false, false}}) {
        SCOPED_TRACE(r.size);
        EXPECT_EQ(handshake_request_view(r.size, bytes.data()).valid(), r.request);
        EXPECT_EQ(handshake_request_view(bytes.data(), r.size).valid(), r.request);
        EXPECT_EQ(handshake_response_view(r.size, bytes.data()).valid(), r.response);
        EXPECT_EQ(handshake_response_view(bytes.data(), r.size).valid(), r.response);
    }
    EXPECT_TRUE(handshake_request_view(nullptr, 9000).empty());
    EXPECT_TRUE(handshake_request_view(9000, nullptr).empty());
    EXPECT_TRUE(handshake_request_view().kyber_public_key().empty());

    // A refused length keeps what the view held.
    handshake_request_view view(bytes.data(), 9000);
    view.assign(bytes.data(), 20);
    EXPECT_EQ(view.size(), 9000u);
    view.clear();
    EXPECT_TRUE(view.empty());
}

TEST(handshake, lengths_cover_the_whole_range)
{
    // 3000 draws may well miss one exact end, but not the 50 lengths next to it (odds about
    // e^-58), so this catches a range cut short without ever failing by chance.
    std::set<std::size_t> requests;
    std::set<std::size_t> responses;
    for (int i = 0; i < 3000; ++i) {
        requests.insert(handshake_request().size());
        responses.insert(handshake_response().size());
    }
    EXPECT_GE(*requests.begin(), 8851u);
    EXPECT_LE(*requests.rbegin(), 11063u);
    EXPECT_GE(*responses.begin(), 10423u);
    EXPECT_LE(*responses.rbegin(), 13028u);
    // The 50 lengths nearest the lower end are 8851 to 8900. The response range is the wider one,
    // with 13028 - 10423 + 1 = 2606 lengths, and 3000 even draws all miss a given 50 of them with
    // odds of (1 - 50/2606)^3000, about e^-58.
    EXPECT_LT(*requests.begin(), 8851u + 50);
    EXPECT_GT(*requests.rbegin(), 11063u - 50);
    EXPECT_LT(*responses.begin(), 10423u + 50);
    EXPECT_GT(*responses.rbegin(), 13028u - 50);
}

TEST(handshake, clear_empties_the_packet)
{
    handshake_request request;
    EXPECT_TRUE(request.valid());
    request.clear();
    EXPECT_TRUE(request.empty());
    EXPECT_TRUE(request.data().empty());
    EXPECT_EQ(request.size(), 0u);
    EXPECT_TRUE(request.kyber_public_key().empty());
    // The key has the right width, so what is refused is writing into a packet that no longer has
    // bytes at offset 1568.
    EXPECT_THROW(request.set_ed25519_public_key(std::string(32, 'k')), std::logic_error);
}

TEST(handshake, key_hash_takes_dilithium_ed25519_kyber_in_that_order)
{
    handshake_request request;
    request.set_kyber_public_key(std::string(1568, 'k'));
    request.set_ed25519_public_key(std::string(32, 'e'));
    request.set_dilithium_public_key(std::string(2592, 'd'));
    handshake_request_view view(request.data().data(), request.data().size());
    const std::string hash = view.key_hash();
    ASSERT_EQ(hash.size(), 64u);
    EXPECT_EQ(hash, make_key_hash(std::string(2592, 'd'), std::string(32, 'e'), std::string(1568, 'k')));
    EXPECT_NE(hash, make_key_hash(std::string(1568, 'k'), std::string(32, 'e'), std::string(2592, 'd')));
    EXPECT_TRUE(handshake_request_view().key_hash().empty());
}

// Gives the packet padding, so that bytes past the fixed part exist to be changed.
void pad(handshake& packet)
{
    // An allocation may come out at the minimum length, which has no padding, so this repeats
    // until one is longer. Call it before setting fields, as a new allocation need not keep the
    // old bytes.
    while (packet.size() == packet.min_size())
        packet.allocate();
}

// One result for each signature, since a change may break one and leave the other. The order
// matters in the short forms below: {true, false} says that dilithium holds and ed25519 does not.
struct verdict
{
    bool dilithium;
    bool ed25519;
    bool operator==(const verdict&) const = default;
};

// Whether each signature of the received bytes verifies with the key the packet carries.
template <typename View>
verdict signatures_hold(const std::string& bytes)
{
    // The keys come from the same bytes as the signed data, so a flip inside a key changes both
    // what is verified and what it is verified with.
    View view(bytes.data(), bytes.size());
    dilithium_verifier dilithium(view.dilithium_public_key());
    ed25519_verifier ed25519(view.ed25519_public_key());
    return {dilithium.verify(view.signed_data(), view.dilithium_signature()),
            ed25519.verify(view.signed_data(), view.ed25519_signature())};
}

// Both signatures cover bytes 0 to signed_size - 1 and nothing else: not each other, not the
// padding.
template <typename Packet, typename View>
void check_signed_part(Packet& packet, std::size_t signed_size, std::size_t dilithium_signature_offset)
{
    ed25519_object ed25519(true);
    dilithium_object dilithium(true);
    // Both public keys go in before the first sign(), because they are part of what is signed. The
    // signatures lie behind that part, so setting one leaves the other valid.
    packet.set_ed25519_public_key(ed25519.public_key());
    packet.set_dilithium_public_key(dilithium.public_key());
    packet.set_dilithium_signature(dilithium.sign(packet.signed_data()));
    packet.set_ed25519_signature(ed25519.sign(packet.signed_data()));
    const std::string sent(packet.data());
    EXPECT_EQ(signatures_hold<View>(sent), (verdict{true, true}));
    struct row
    {
        std::size_t offset;
        verdict holds;
    };
    // For a request these are bytes 0 and 4191, the ends of the signed part; 4192 and 4256, the
    // first bytes of the two signatures; and 8851 and the last byte, the ends of the padding.
    // Without pad() the offset 8851 could lie past the last byte, and the last byte could belong
    // to the dilithium signature.
    for (row r : {row{0, {false, false}}, row{signed_size - 1, {false, false}}, row{signed_size, {true, false}},
                  row{dilithium_signature_offset, {false, true}}, row{packet.min_size(), {true, true}},
                  row{sent.size() - 1, {true, true}}}) {
        SCOPED_TRACE(r.offset);
        std::string changed = sent;
        changed[r.offset] = static_cast<char>(changed[r.offset] ^ 0x20);
        EXPECT_EQ(signatures_hold<View>(changed), r.holds);
    }
}

TEST(handshake, signatures_cover_exactly_the_keys)
{
    handshake_request request;
    pad(request);
    request.set_kyber_public_key(random_bytes(1568));
    check_signed_part<handshake_request, handshake_request_view>(request, 4192, 4256);

    handshake_response response;
    pad(response);
    // The response signs more than its keys: 4 + 1568 + 1568 + 32 + 2592 = 5764 bytes with the
    // session id and the cipher text, so these two are set before check_signed_part signs as well.
    response.set_session_id(random_bytes(4));
    response.set_kyber_cipher_text(random_bytes(1568));
    response.set_kyber_public_key(random_bytes(1568));
    check_signed_part<handshake_response, handshake_response_view>(response, 5764, 5828);
}

} // namespace
} // namespace tav
