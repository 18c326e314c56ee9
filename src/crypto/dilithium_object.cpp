/*
 * Signs with the private half and verifies with the public half of the inherited key pair, turning
 * the library's status, where 0 means success, into a signature string or a bool. The string_view
 * overloads only unpack pointer and length, so the input checks live in the pointer overloads.
 */
#include "crypto/dilithium_object.h"

#include "crypto/pqc/dilithium.h"

namespace tav {

std::string dilithium_object::sign(std::string_view message) const
{
    return sign(message.data(), message.size());
}

std::string dilithium_object::sign(const void* message, std::size_t size) const
{
    // The library gets the key as a bare pointer without a length, so a missing key has to be
    // caught here.
    if (private_key().empty() || message == nullptr || size == 0)
        return {};
    std::string signature(dilithium_signature_bytes, '\0');
    std::size_t length = 0;
    if (dilithium_signature(reinterpret_cast<std::uint8_t*>(signature.data()), &length,
            static_cast<const std::uint8_t*>(message), size,
            reinterpret_cast<const std::uint8_t*>(private_key().data()))
        != 0)
        return {};
    // Detached signatures have a fixed size, so the buffer is returned whole.
    return signature;
}

bool dilithium_object::verify(std::string_view message, std::string_view signature) const
{
    return verify(message.data(), message.size(), signature.data(), signature.size());
}

bool dilithium_object::verify(const void* message, std::size_t message_size, const void* signature,
    std::size_t signature_size) const
{
    if (public_key().empty() || message == nullptr || message_size == 0 || signature == nullptr || signature_size == 0)
        return false;
    return dilithium_verify(static_cast<const std::uint8_t*>(signature), signature_size,
               static_cast<const std::uint8_t*>(message), message_size,
               reinterpret_cast<const std::uint8_t*>(public_key().data()))
        == 0;
}

} // namespace tav
