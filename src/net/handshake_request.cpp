/*
 * Each setter puts one key or signature at its fixed place through set_field. Nothing here tracks
 * order: a key written after signing changes the signed bytes and leaves both signatures stale.
 */
#include "net/handshake_request.h"

namespace tav {

void handshake_request::set_kyber_public_key(std::string_view value)
{
    set_field(kyber_public_key_field, value, "Invalid handshake_request kyber public_key size");
}

void handshake_request::set_ed25519_public_key(std::string_view value)
{
    set_field(ed25519_public_key_field, value, "Invalid handshake_request ed25519 public_key size");
}

void handshake_request::set_dilithium_public_key(std::string_view value)
{
    set_field(dilithium_public_key_field, value, "Invalid handshake_request dilithium public_key size");
}

// Bytes 4192 to 4255 start right after the signed range, so writing them does not disturb the
// other signature.
void handshake_request::set_ed25519_signature(std::string_view value)
{
    set_field(ed25519_signature_field, value, "Invalid handshake_request ed25519 signature size");
}

void handshake_request::set_dilithium_signature(std::string_view value)
{
    set_field(dilithium_signature_field, value, "Invalid handshake_request dilithium signature size");
}

} // namespace tav
