// The client's opening packet: its Kyber-1024, Ed25519 and Dilithium5 public keys, signed
// (bytes 0 to 4191) with its Ed25519 and Dilithium5 keys, then 0 to 2212 random bytes. Sent
// in clear as one frame. Built by the client role; held until its write completes.
#pragma once

#include "net/handshake.h"

#include <cstddef>
#include <string_view>

namespace tav {

class handshake_request : public handshake
{
public:
    // Field layout; on the wire, never change it.
    static constexpr handshake_field kyber_public_key_field{0, 1568};
    static constexpr handshake_field ed25519_public_key_field{1568, 32};
    static constexpr handshake_field dilithium_public_key_field{1600, 2592};
    static constexpr handshake_field ed25519_signature_field{4192, 64};
    static constexpr handshake_field dilithium_signature_field{4256, 4595};
    static constexpr handshake_field signed_field{0, 4192};
    static constexpr std::size_t min_length = 8851;
    static constexpr std::size_t max_length = 11063;

    // Allocates a buffer of random length with random padding (see handshake::allocate).
    handshake_request() { allocate(); }

    std::size_t min_size() const override { return min_length; }
    std::size_t max_size() const override { return max_length; }

    // Each setter takes exactly the field's width and throws security_exception
    // "Invalid handshake_request <field> size" for any other.
    void set_kyber_public_key(std::string_view value);
    void set_ed25519_public_key(std::string_view value);
    void set_dilithium_public_key(std::string_view value);
    void set_ed25519_signature(std::string_view value);
    void set_dilithium_signature(std::string_view value);

    std::string_view kyber_public_key() const noexcept { return get_field(kyber_public_key_field); }
    std::string_view ed25519_public_key() const noexcept { return get_field(ed25519_public_key_field); }
    std::string_view dilithium_public_key() const noexcept { return get_field(dilithium_public_key_field); }
    std::string_view ed25519_signature() const noexcept { return get_field(ed25519_signature_field); }
    std::string_view dilithium_signature() const noexcept { return get_field(dilithium_signature_field); }
    // The bytes that both signatures cover.
    std::string_view signed_data() const noexcept { return get_field(signed_field); }
};

} // namespace tav
