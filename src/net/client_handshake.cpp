/*
 * Builds the client's signed opening packet and judges the server's reply to it. The three public
 * keys are written first and signed second; a reply then runs through a chain of checks, and the
 * first that fails is recorded in the returned handshake_reply. Two functions turn that record
 * into a socket_error or into an exception. The key lock is held only while the entity's own keys
 * are in use, for signing and for decapsulation.
 */
#include "net/client_handshake.h"

#include "core/entity.h"
#include "core/handshake_exception.h"
#include "crypto/aes_gcm.h"
#include "crypto/dilithium_component.h"
#include "crypto/dilithium_verifier.h"
#include "crypto/ed25519_component.h"
#include "crypto/ed25519_verifier.h"
#include "crypto/key_bytes.h"
#include "crypto/key_lock.h"
#include "crypto/kyber_component.h"
#include "net/handshake_request.h"
#include "net/handshake_response_view.h"
#include "net/socket_error_exception.h"

namespace tav {

handshake_reply::~handshake_reply()
{
    wipe_key(secret);
}

std::shared_ptr<handshake_request> make_handshake_request(const std::shared_ptr<entity>& keys)
{
    // The lookups come before the packet is allocated and the lock is taken, so an absent
    // component throws with nothing half built.
    const auto dilithium = entity::require<dilithium_component, handshake_exception>(keys);
    const auto ed25519 = entity::require<ed25519_component, handshake_exception>(keys);
    const auto kyber = entity::require<kyber_component, handshake_exception>(keys);

    // The constructor allocates the packet but leaves its fixed part unset, so every field must be
    // written below before the packet is sent.
    auto request = std::make_shared<handshake_request>();
    // The console may replace the pairs meanwhile: keys and signatures come from one pair.
    const auto hold = read_key_lock();
    // The three keys fill bytes 0 to 4191 (1568 + 32 + 2592), the range signed_data() returns, so
    // all of them must be in place before either signature is made.
    request->set_dilithium_public_key(dilithium->public_key());
    request->set_ed25519_public_key(ed25519->public_key());
    request->set_kyber_public_key(kyber->public_key());
    // Both signatures cover the three keys only: neither the other signature nor the padding.
    request->set_dilithium_signature(dilithium->sign(request->signed_data()));
    request->set_ed25519_signature(ed25519->sign(request->signed_data()));
    return request;
}

handshake_reply check_handshake_reply(std::string_view reply, const std::shared_ptr<entity>& keys,
                                      std::string_view expected_hash)
{
    handshake_reply result;
    // The explicit move is needed because result is captured by reference and cannot be copied. It
    // carries out what was gathered so far: a no_secret failure still holds peer_hash, which
    // accept_handshake_reply copies to the socket.
    const auto fail = [&result](handshake_failure failure) -> handshake_reply {
        result.failure = failure;
        return std::move(result);
    };

    // 27 bytes fail here, while 28 go on to the view and its own length check.
    if (reply.size() < aes_gcm::overhead_bytes)
        return fail(handshake_failure::short_reply);
    const handshake_response_view view(reply.data(), reply.size());
    if (view.empty())
        return fail(handshake_failure::invalid_length);

    // The response proves that its sender holds the keys it carries; whether they are the
    // expected keys is the key hash's question.
    const dilithium_verifier dilithium(view.dilithium_public_key());
    if (!dilithium.verify(view.signed_data(), view.dilithium_signature()))
        return fail(handshake_failure::dilithium_signature);
    ed25519_verifier ed25519(view.ed25519_public_key());
    if (!ed25519.verify(view.signed_data(), view.ed25519_signature()))
        return fail(handshake_failure::ed25519_signature);

    std::string hash = view.key_hash();
    // An empty expected_hash skips the comparison. On a mismatch peer_hash is still unset, so the
    // socket's own hash is left alone.
    if (!expected_hash.empty() && hash != expected_hash)
        return fail(handshake_failure::unexpected_peer);
    result.peer_hash = std::move(hash);

    // Without a secret the session would go on in clear: refused.
    const auto kyber = entity::require<kyber_component, handshake_exception>(keys);
    std::string secret;
    {
        // The lock covers the decapsulation alone; the signature checks above use the keys carried
        // in the reply and do not need it.
        const auto hold = read_key_lock();
        secret = kyber->decapsulate(view.kyber_cipher_text());
    }
    if (secret.empty())
        return fail(handshake_failure::no_secret);
    result.secret = std::move(secret);
    result.session_id.assign(view.session_id());
    return result;
}

// Three causes share invalid_signature, so a caller that must tell them apart has to keep the
// handshake_failure itself.
socket_error handshake_failure_code(handshake_failure failure) noexcept
{
    switch (failure) {
    case handshake_failure::none:
        return socket_error::none;
    case handshake_failure::short_reply:
        return socket_error::invalid_size;
    case handshake_failure::invalid_length:
        return socket_error::invalid_response;
    case handshake_failure::dilithium_signature:
    case handshake_failure::ed25519_signature:
    case handshake_failure::unexpected_peer:
        return socket_error::invalid_signature;
    case handshake_failure::no_secret:
        return socket_error::invalid_decryption;
    }
    // Each enumerator returns above; this line serves only a value outside the enumeration.
    return socket_error::error;
}

// The reply must be the one that was checked: for short_reply its bytes are read again, and 1 to
// 27 of them are passed on as an error packet.
void throw_handshake_failure(handshake_failure failure, std::string_view reply)
{
    switch (failure) {
    case handshake_failure::none:
        return;
    case handshake_failure::short_reply:
        if (reply.empty())
            throw handshake_exception("NUll handshake response");
        throw socket_error_exception(reply.data(), reply.size());
    case handshake_failure::invalid_length:
        throw handshake_exception("Invalid handshake response");
    case handshake_failure::dilithium_signature:
        throw handshake_exception("Invalid handshake dilithium verification");
    case handshake_failure::ed25519_signature:
        throw handshake_exception("Invalid handshake ed25519 verification");
    case handshake_failure::unexpected_peer:
        throw handshake_exception("Invalid handshake peer hash");
    case handshake_failure::no_secret:
        throw handshake_exception("Invalid handshake kyber decapsulation");
    }
}

} // namespace tav
