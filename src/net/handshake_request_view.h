// Read-only view of a received handshake_request of 8851 to 11063 bytes. The receiver checks
// both signatures over signed_data with the packet's own keys before trusting it.
#pragma once

#include "net/handshake_view.h"
#include "net/handshake_request.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

class handshake_request_view : public handshake_view
{
public:
    handshake_request_view() = default;
    handshake_request_view(std::size_t size, const void* data) { assign(size, data); }
    handshake_request_view(const void* data, std::size_t size) { assign(data, size); }

    std::size_t min_size() const override { return handshake_request::min_length; }
    std::size_t max_size() const override { return handshake_request::max_length; }

    // Views into the received bytes; empty while nothing is accepted.
    std::string_view kyber_public_key() const noexcept { return get_field(handshake_request::kyber_public_key_field); }
    std::string_view ed25519_public_key() const noexcept { return get_field(handshake_request::ed25519_public_key_field); }
    std::string_view dilithium_public_key() const noexcept { return get_field(handshake_request::dilithium_public_key_field); }
    std::string_view ed25519_signature() const noexcept { return get_field(handshake_request::ed25519_signature_field); }
    std::string_view dilithium_signature() const noexcept { return get_field(handshake_request::dilithium_signature_field); }
    std::string_view signed_data() const noexcept { return get_field(handshake_request::signed_field); }

    // The sender's key hash (see make_key_hash); empty while nothing is accepted.
    std::string key_hash() const;
};

} // namespace tav
