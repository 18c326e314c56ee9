// The server's answer as a connecting client reads it: the view, both signatures over the
// signed part with the packet's own keys, the key hash, and the decapsulation of the
// packet's cipher text with the client's Kyber key. Every field has its fixed width, so
// nothing here may throw.
#include "fuzz_seeds.h"

#include "crypto/dilithium_object.h"
#include "crypto/dilithium_verifier.h"
#include "crypto/ed25519_object.h"
#include "crypto/ed25519_verifier.h"
#include "crypto/kyber_object.h"
#include "net/handshake_response.h"
#include "net/handshake_response_view.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace tav;

// The connecting client's key pair; a cipher text made for another key still decapsulates.
const kyber_object& client_kyber()
{
    static const kyber_object keys(true);
    return keys;
}

std::vector<std::string> seeds()
{
    const kyber_object kyber(true);
    ed25519_object ed25519(true);
    const dilithium_object dilithium(true);
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) {
        handshake_response response;
        std::string cipher_text;
        client_kyber().encapsulate(cipher_text);
        response.set_session_id(std::string("\x01\x02\x03", 4));
        response.set_kyber_cipher_text(cipher_text);
        response.set_kyber_public_key(kyber.public_key());
        response.set_ed25519_public_key(ed25519.public_key());
        response.set_dilithium_public_key(dilithium.public_key());
        response.set_ed25519_signature(ed25519.sign(response.signed_data()));
        response.set_dilithium_signature(dilithium.sign(response.signed_data()));
        out.emplace_back(response.data());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::make_seeds_if_asked(*argc, *argv, seeds);
    client_kyber();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const handshake_response_view view(bytes, size);
    if (view.empty())
        return 0;
    const dilithium_verifier dilithium(view.dilithium_public_key());
    dilithium.verify(view.signed_data(), view.dilithium_signature());
    ed25519_verifier ed25519(view.ed25519_public_key());
    ed25519.verify(view.signed_data(), view.ed25519_signature());
    if (view.key_hash().size() != 64 || view.session_id().size() != 4) {
        std::fprintf(stderr, "key hash or session id of an accepted response has the wrong width\n");
        std::abort();
    }
    if (client_kyber().decapsulate(view.kyber_cipher_text()).size() != 32) {
        std::fprintf(stderr, "a 1568-byte cipher text did not decapsulate to 32 bytes\n");
        std::abort();
    }
    return 0;
}
