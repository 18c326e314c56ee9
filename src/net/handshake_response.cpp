/*
 * Fills a response packet one field at a time. Every setter hands set_field the constant of its
 * field, the caller's bytes and a text that names the field when its size is wrong. No setter
 * checks a length itself or looks at another field, so nothing here enforces an order among
 * session id, keys, cipher text and signatures.
 */
#include "net/handshake_response.h"

namespace tav {

void handshake_response::set_session_id(std::string_view value)
{
    set_field(session_id_field, value, "Invalid handshake_response session_id size");
}

void handshake_response::set_kyber_cipher_text(std::string_view value)
{
    set_field(kyber_cipher_text_field, value, "Invalid handshake_response kyber cipher_text size");
}

void handshake_response::set_kyber_public_key(std::string_view value)
{
    set_field(kyber_public_key_field, value, "Invalid handshake_response kyber public_key size");
}

void handshake_response::set_ed25519_public_key(std::string_view value)
{
    set_field(ed25519_public_key_field, value, "Invalid handshake_response ed25519 public_key size");
}

void handshake_response::set_dilithium_public_key(std::string_view value)
{
    set_field(dilithium_public_key_field, value, "Invalid handshake_response dilithium public_key size");
}

void handshake_response::set_ed25519_signature(std::string_view value)
{
    set_field(ed25519_signature_field, value, "Invalid handshake_response ed25519 signature size");
}

void handshake_response::set_dilithium_signature(std::string_view value)
{
    set_field(dilithium_signature_field, value, "Invalid handshake_response dilithium signature size");
}

} // namespace tav
