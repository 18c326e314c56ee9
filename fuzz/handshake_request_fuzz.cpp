// A client's opening packet as the server reads it: the view, both signatures over the
// signed part with the packet's own keys, the key hash, and an encapsulation against the
// packet's Kyber key. Every key and signature field has its fixed width, so nothing here
// may throw.
#include "fuzz_seeds.h"

#include "crypto/dilithium_object.h"
#include "crypto/dilithium_verifier.h"
#include "crypto/ed25519_object.h"
#include "crypto/ed25519_verifier.h"
#include "crypto/kyber_encrypter.h"
#include "crypto/kyber_object.h"
#include "net/handshake_request.h"
#include "net/handshake_request_view.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace tav;

std::vector<std::string> seeds()
{
    const kyber_object kyber(true);
    ed25519_object ed25519(true);
    const dilithium_object dilithium(true);
    std::vector<std::string> out;
    // Packets are padded to a random length: a few of them cover short and long ones.
    for (int i = 0; i < 4; ++i) {
        handshake_request request;
        request.set_kyber_public_key(kyber.public_key());
        request.set_ed25519_public_key(ed25519.public_key());
        request.set_dilithium_public_key(dilithium.public_key());
        request.set_ed25519_signature(ed25519.sign(request.signed_data()));
        request.set_dilithium_signature(dilithium.sign(request.signed_data()));
        out.emplace_back(request.data());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::make_seeds_if_asked(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const handshake_request_view view(bytes, size);
    if (view.empty())
        return 0;
    const dilithium_verifier dilithium(view.dilithium_public_key());
    dilithium.verify(view.signed_data(), view.dilithium_signature());
    ed25519_verifier ed25519(view.ed25519_public_key());
    ed25519.verify(view.signed_data(), view.ed25519_signature());
    if (view.key_hash().size() != 64) {
        std::fprintf(stderr, "key hash of an accepted request is not 64 bytes\n");
        std::abort();
    }
    const kyber_encrypter kyber(view.kyber_public_key());
    std::string cipher_text;
    const std::string secret = kyber.encapsulate(cipher_text);
    if (secret.size() != 32 || cipher_text.size() != 1568) {
        std::fprintf(stderr, "encapsulation against a 1568-byte key gave %zu and %zu bytes\n", secret.size(),
                     cipher_text.size());
        std::abort();
    }
    return 0;
}
