/*
 * Holds one Dilithium5 public key and checks signatures against it. The constructors go through
 * the setters, so a key of the wrong size makes construction throw, and an empty string stands for
 * having no key. Verification answers false for unusable input just as it does for a bad
 * signature.
 */
#include "crypto/dilithium_verifier.h"

#include "core/security_exception.h"
#include "crypto/key_bytes.h"
#include "crypto/pqc/dilithium.h"

#include <ostream>

namespace tav {

namespace {

constexpr const char* public_key_error = "Invalid dilithium public key";

} // namespace

dilithium_verifier::dilithium_verifier(std::string&& key)
{
    // A named parameter is an lvalue, so without the move this call would pick the string_view
    // overload instead.
    set_public_key(std::move(key));
}

dilithium_verifier::dilithium_verifier(std::string_view key)
{
    set_public_key(key);
}

dilithium_verifier::dilithium_verifier(const void* data, std::size_t size)
{
    set_public_key(data, size);
}

dilithium_verifier::~dilithium_verifier()
{
    // A std::string frees its buffer without overwriting it, so the wipe has to come before the
    // member is destroyed.
    wipe_key(public_key_);
}

void dilithium_verifier::clear()
{
    wipe_key(public_key_);
}

void dilithium_verifier::validate() const
{
    // The base test looks only at whether a key is present, since the setters have already
    // enforced its length.
    if (invalid())
        throw security_exception("Invalid dilithium key");
}

bool dilithium_verifier::verify(std::string_view message, std::string_view signature) const
{
    return verify(message.data(), message.size(), signature.data(), signature.size());
}

bool dilithium_verifier::verify(const void* message, std::size_t message_size, const void* signature,
    std::size_t signature_size) const
{
    if (public_key_.empty() || message == nullptr || message_size == 0 || signature == nullptr || signature_size == 0)
        return false;
    // The library returns 0 for a good signature, so the status is compared with 0; converting it
    // straight to bool would invert the answer.
    return dilithium_verify(static_cast<const std::uint8_t*>(signature), signature_size,
               static_cast<const std::uint8_t*>(message), message_size,
               reinterpret_cast<const std::uint8_t*>(public_key_.data()))
        == 0;
}

void dilithium_verifier::set_public_key(std::string&& key)
{
    store_key(public_key_, std::move(key), dilithium_public_key_bytes, public_key_error);
}

void dilithium_verifier::set_public_key(std::string_view key)
{
    store_key(public_key_, key.data(), key.size(), dilithium_public_key_bytes, public_key_error);
}

void dilithium_verifier::set_public_key(const void* data, std::size_t size)
{
    store_key(public_key_, data, size, dilithium_public_key_bytes, public_key_error);
}

std::ostream& dilithium_verifier_print(std::ostream& out, const dilithium_verifier& verifier)
{
    out << "[dilithium_verifier]\n";
    print_public_key(out, "public_key", verifier.public_key());
    return out;
}

} // namespace tav
