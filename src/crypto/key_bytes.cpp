/*
 * Checks sizes before a key replaces the stored one and wipes keys through libsodium, whose
 * memzero is not optimised away as a plain memset could be.
 */
#include "crypto/key_bytes.h"

#include "core/hex.h"
#include "core/security_exception.h"

#include <sodium/utils.h>

#include <ostream>

namespace tav {

void wipe_key(std::string& key)
{
    if (!key.empty())
        sodium_memzero(key.data(), key.size());
    key.clear();
}

void store_key(std::string& target, std::string&& key, std::size_t size, const char* error)
{
    if (key.size() != size)
        throw security_exception(error);
    // A moved-from string has unspecified contents, so the clear is what guarantees the caller an
    // empty one.
    target = std::move(key);
    key.clear();
}

void store_key(std::string& target, const void* data, std::size_t size, std::size_t expected, const char* error)
{
    // Both checks come before the assignment, so a refusal leaves the old key in place.
    if (size != expected || data == nullptr)
        throw security_exception(error);
    target.assign(static_cast<const char*>(data), size);
}

void print_private_key(std::ostream& out, std::string_view label, std::string_view key)
{
    out << label << ": ";
    if (!key.empty())
        out << key.size() << " bytes";
    out << '\n';
}

void print_public_key(std::ostream& out, std::string_view label, std::string_view key)
{
    out << label << ": ";
    if (!key.empty())
        out << to_hex(key);
    out << '\n';
}

} // namespace tav
