// Dilithium5 signatures: the round-3 scheme, version 3.1, SHAKE form, deterministic signing.
// Every peer speaks exactly this variant (not the later standardised one), so outputs must
// stay bit-identical to it. Stateless routines over caller-owned buffers of the sizes below:
// re-entrant, no heap, nothing checked but what is documented. Signing and verifying need
// about 120 KiB of stack.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav {

// Key and signature sizes travel in the handshake: never change them.
inline constexpr std::size_t dilithium_public_key_bytes = 2592;
inline constexpr std::size_t dilithium_private_key_bytes = 4864;
inline constexpr std::size_t dilithium_signature_bytes = 4595;

// Always 0. The seed comes from pqc_random_bytes.
int dilithium_keypair(std::uint8_t* public_key, std::uint8_t* private_key);

// Detached signature of 4595 bytes; always 0, signature_length set to 4595. Reads the message
// and the key completely before it writes the signature.
int dilithium_signature(std::uint8_t* signature, std::size_t* signature_length,
    const std::uint8_t* message, std::size_t message_length, const std::uint8_t* private_key);

// Signature followed by the message (which may already lie at the start of signed_message);
// always 0, signed_length set to 4595 + message_length.
int dilithium_sign(std::uint8_t* signed_message, std::size_t* signed_length,
    const std::uint8_t* message, std::size_t message_length, const std::uint8_t* private_key);

// 0 for a valid signature, -1 otherwise (any length but 4595 included).
int dilithium_verify(const std::uint8_t* signature, std::size_t signature_length,
    const std::uint8_t* message, std::size_t message_length, const std::uint8_t* public_key);

// 0 with the message copied out when the signed message verifies. On failure -1, the length
// set to all ones and the first signed_length bytes of message zeroed.
int dilithium_open(std::uint8_t* message, std::size_t* message_length,
    const std::uint8_t* signed_message, std::size_t signed_length, const std::uint8_t* public_key);

} // namespace tav
