// Kyber-1024 key encapsulation: the round-3 scheme with SHA-3 and SHAKE. Every peer speaks
// exactly this variant (not the later standardised one), so outputs must stay bit-identical
// to it. Stateless routines over caller-owned buffers of the sizes below, which the caller
// guarantees: re-entrant, no heap, and no branch or division on secret data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav {

// These sizes travel in the handshake: never change them.
inline constexpr std::size_t kyber_public_key_bytes = 1568;
inline constexpr std::size_t kyber_private_key_bytes = 3168;
inline constexpr std::size_t kyber_ciphertext_bytes = 1568;
inline constexpr std::size_t kyber_shared_secret_bytes = 32;

// Always 0. Draws 32 bytes for the key, then 32 for the rejection value, from pqc_random_bytes.
int kyber_keypair(std::uint8_t* public_key, std::uint8_t* private_key);

// Always 0. Draws 32 bytes from pqc_random_bytes.
int kyber_encapsulate(std::uint8_t* ciphertext, std::uint8_t* shared_secret, const std::uint8_t* public_key);

// Always 0. A ciphertext that was not made for this key yields a secret derived from the
// private key and the ciphertext (implicit rejection), never an error.
int kyber_decapsulate(std::uint8_t* shared_secret, const std::uint8_t* ciphertext, const std::uint8_t* private_key);

} // namespace tav
