// The initiating side of the opening handshake, shared by handshake_socket and the outbound
// handshake of pqc_socket: signing the request with an entity's own keys, and checking the
// server's response in a fixed order (length, Dilithium5 signature, Ed25519 signature, the
// expected key hash, the Kyber-1024 secret). One thread at a time per call.
#pragma once

#include "net/socket_error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class entity;
class handshake_request;

// The first check a response failed; none when it passed them all.
enum class handshake_failure : std::uint8_t
{
    none,
    // Under 28 bytes: an error packet, or nothing.
    short_reply,
    // Outside the response's length limits.
    invalid_length,
    dilithium_signature,
    ed25519_signature,
    // The key hash is not the one the caller expects.
    unexpected_peer,
    // Decapsulation gave no secret (no usable Kyber private key).
    no_secret,
};

// What the client learns from a response. The secret is wiped with the object.
struct handshake_reply
{
    handshake_reply() = default;
    handshake_reply(handshake_reply&&) = default;
    handshake_reply(const handshake_reply&) = delete;
    handshake_reply& operator=(const handshake_reply&) = delete;
    ~handshake_reply();

    handshake_failure failure = handshake_failure::none;
    // The server's key hash: set once both signatures verify and it is the expected one.
    std::string peer_hash;
    // Both set only when nothing failed.
    std::string session_id;
    std::string secret;
};

// A fresh request (random padding) carrying the entity's Dilithium5, Ed25519 and Kyber-1024
// public keys, signed with its Dilithium5 and Ed25519 private keys. The components are
// looked up in the entity's own table. Throws handshake_exception "Missing <component>"
// when one is absent, and security_exception for a key of the wrong size (none).
std::shared_ptr<handshake_request> make_handshake_request(const std::shared_ptr<entity>& keys);

// Checks a received response and decapsulates its secret with the entity's Kyber-1024
// component. An empty expected hash accepts any server whose response is consistent.
// Throws handshake_exception when the entity lacks its Kyber component.
handshake_reply check_handshake_reply(std::string_view reply, const std::shared_ptr<entity>& keys,
                                      std::string_view expected_hash);

// Checks a reply for a socket (its expected_hash) and applies it: the server's key hash once
// known, then, when nothing failed, the session id and the session key.
template <typename Socket>
handshake_failure accept_handshake_reply(Socket& socket, std::string_view reply, const std::shared_ptr<entity>& keys)
{
    const handshake_reply checked = check_handshake_reply(reply, keys, socket.expected_hash);
    if (!checked.peer_hash.empty())
        socket.peer_hash = checked.peer_hash;
    if (checked.failure == handshake_failure::none) {
        socket.session_id = checked.session_id;
        socket.set_key(std::string_view(checked.secret));
    }
    return checked.failure;
}

// The code an asynchronous handshake reports: Invalid Size, Invalid Response, Invalid
// Signature (either signature, or an unexpected server), Invalid Decryption.
socket_error handshake_failure_code(handshake_failure failure) noexcept;

// For the blocking handshake: throws handshake_exception with the failure's text (an error
// packet throws socket_error_exception with its code; no bytes at all "NUll handshake
// response"). Returns for none.
void throw_handshake_failure(handshake_failure failure, std::string_view reply);

} // namespace tav
