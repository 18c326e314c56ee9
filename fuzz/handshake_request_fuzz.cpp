// A client's opening packet as the server reads it: the view, both signatures over the
// signed part with the packet's own keys, the key hash, and an encapsulation against the
// packet's Kyber key. Every key and signature field has its fixed width, so nothing here
// may throw.
#include "fuzz_support.h"

#include "core/shared_entity.h"
#include "crypto/dilithium_component.h"
#include "crypto/dilithium_verifier.h"
#include "crypto/ed25519_component.h"
#include "crypto/ed25519_verifier.h"
#include "crypto/kyber_component.h"
#include "crypto/kyber_encrypter.h"
#include "net/client_handshake.h"
#include "net/handshake_request.h"
#include "net/handshake_request_view.h"

#include <cstdint>

namespace {

using namespace tav;

// Requests as a connecting client makes them, from its own key components.
std::vector<std::string> seeds()
{
    const auto keys = std::make_shared<shared_entity>();
    keys->add<dilithium_component>()->generate();
    keys->add<ed25519_component>()->generate();
    keys->add<kyber_component>()->generate();
    std::vector<std::string> out;
    // Packets are padded to a random length: a few of them cover short and long ones.
    for (int i = 0; i < 4; ++i)
        out.emplace_back(make_handshake_request(keys)->data());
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
    if (view.key_hash().size() != 64)
        fuzz::finding("the key hash of an accepted request is not 64 bytes", size);
    const kyber_encrypter kyber(view.kyber_public_key());
    std::string cipher_text;
    const std::string secret = kyber.encapsulate(cipher_text);
    if (secret.size() != 32 || cipher_text.size() != 1568)
        fuzz::finding("encapsulation against a 1568-byte key gave no 32-byte secret and cipher text", size);
    return 0;
}
