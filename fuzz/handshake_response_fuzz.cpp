// The server's answer as a connecting client checks it (check_handshake_reply: length,
// both signatures with the packet's own keys, key hash, decapsulation), then the blocking
// client's exception for the outcome. The check stops at the first signature a mutated
// packet breaks, so the Ed25519 check and the decapsulation also meet every packet directly.
#include "fuzz_support.h"

#include "core/handshake_exception.h"
#include "core/shared_entity.h"
#include "crypto/dilithium_object.h"
#include "crypto/ed25519_object.h"
#include "crypto/ed25519_verifier.h"
#include "crypto/kyber_component.h"
#include "net/client_handshake.h"
#include "net/handshake_response.h"
#include "net/handshake_response_view.h"
#include "net/socket_error_exception.h"
#include "net/socket_error_packet.h"

#include <cstdint>

namespace {

using namespace tav;

// The connecting client's keys; a cipher text made for another key still decapsulates.
const std::shared_ptr<shared_entity>& client_keys()
{
    static const auto keys = [] {
        auto made = std::make_shared<shared_entity>();
        made->add<kyber_component>()->generate();
        return made;
    }();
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
        client_keys()->get<kyber_component>()->encapsulate(cipher_text);
        response.set_session_id(std::string("\x01\x02\x03\x04", 4));
        response.set_kyber_cipher_text(cipher_text);
        response.set_kyber_public_key(kyber.public_key());
        response.set_ed25519_public_key(ed25519.public_key());
        response.set_dilithium_public_key(dilithium.public_key());
        response.set_dilithium_signature(dilithium.sign(response.signed_data()));
        response.set_ed25519_signature(ed25519.sign(response.signed_data()));
        out.emplace_back(response.data());
    }
    out.push_back(make_socket_error_packet(socket_error::invalid_request));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::make_seeds_if_asked(*argc, *argv, seeds);
    client_keys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(bytes), size);
    const handshake_reply checked = check_handshake_reply(reply, client_keys(), {});
    if (checked.failure == handshake_failure::none &&
        (checked.secret.size() != 32 || checked.session_id.size() != 4 || checked.peer_hash.size() != 64))
        fuzz::finding("an accepted response gave a secret, session id or key hash of the wrong width", size);
    try {
        throw_handshake_failure(checked.failure, reply);
    } catch (const handshake_exception&) {
    } catch (const socket_error_exception&) {
    }

    const handshake_response_view view(reply.data(), reply.size());
    if (view.empty())
        return 0;
    ed25519_verifier ed25519(view.ed25519_public_key());
    ed25519.verify(view.signed_data(), view.ed25519_signature());
    if (client_keys()->get<kyber_component>()->decapsulate(view.kyber_cipher_text()).size() != 32)
        fuzz::finding("a 1568-byte cipher text did not decapsulate to 32 bytes", size);
    return 0;
}
