/*
 * Implements the key pair class once for both schemes, each described by a tag struct with its
 * sizes, key generation function and messages. Generation writes straight into the two strings,
 * while every setter goes through store_key with the scheme's size and error text. The explicit
 * instantiations make the members available to other source files, and the print functions share
 * one template that picks its title by scheme.
 */
#include "crypto/pqc_key_pair.h"

#include "core/security_exception.h"
#include "crypto/key_bytes.h"
#include "crypto/pqc/dilithium.h"
#include "crypto/pqc/kyber.h"

#include <cstdint>
#include <ostream>

namespace tav {

// Never instantiated: the template reads only its static members. A further scheme needs the same
// set of names, and a keypair function that takes the public key first.
struct dilithium_scheme
{
    static constexpr std::size_t private_key_bytes = dilithium_private_key_bytes;
    static constexpr std::size_t public_key_bytes = dilithium_public_key_bytes;
    static constexpr auto keypair = &dilithium_keypair;
    static constexpr const char* keys_error = "Invalid dilithium keys";
    static constexpr const char* private_key_error = "Invalid dilithium private key";
    static constexpr const char* public_key_error = "Invalid dilithium public key";
    static constexpr const char* print_title = "[dilithium_keys]\n";
};

struct kyber_scheme
{
    static constexpr std::size_t private_key_bytes = kyber_private_key_bytes;
    static constexpr std::size_t public_key_bytes = kyber_public_key_bytes;
    static constexpr auto keypair = &kyber_keypair;
    static constexpr const char* keys_error = "Invalid kyber keys";
    static constexpr const char* private_key_error = "Invalid kyber private key";
    static constexpr const char* public_key_error = "Invalid kyber public key";
    static constexpr const char* print_title = "[kyber_keys]\n";
};

// The parameter hides the member function of the same name, hence the qualified call, which also
// bypasses virtual dispatch.
template <class Scheme>
pqc_key_pair<Scheme>::pqc_key_pair(bool generate)
{
    if (generate)
        pqc_key_pair::generate();
}

template <class Scheme>
pqc_key_pair<Scheme>::~pqc_key_pair()
{
    // Wipes directly instead of calling clear(), which is virtual and would not reach a derived
    // override from a destructor.
    wipe_key(private_key_);
    wipe_key(public_key_);
}

template <class Scheme>
void pqc_key_pair<Scheme>::clear()
{
    wipe_key(private_key_);
    wipe_key(public_key_);
}

template <class Scheme>
void pqc_key_pair<Scheme>::generate()
{
    // Both strings must have their full size first, because the scheme writes through raw pointers
    // and cannot grow them.
    private_key_.resize(Scheme::private_key_bytes);
    public_key_.resize(Scheme::public_key_bytes);
    Scheme::keypair(reinterpret_cast<std::uint8_t*>(public_key_.data()),
        reinterpret_cast<std::uint8_t*>(private_key_.data()));
}

template <class Scheme>
void pqc_key_pair<Scheme>::validate() const
{
    // Runs through the virtual invalid() and, by default, valid(), so an override of either
    // changes what is accepted here. Only presence is tested, not whether the two keys belong
    // together.
    if (invalid())
        throw security_exception(Scheme::keys_error);
}

template <class Scheme>
void pqc_key_pair<Scheme>::set_private_key(std::string&& key)
{
    store_key(private_key_, std::move(key), Scheme::private_key_bytes, Scheme::private_key_error);
}

template <class Scheme>
void pqc_key_pair<Scheme>::set_private_key(std::string_view key)
{
    store_key(private_key_, key.data(), key.size(), Scheme::private_key_bytes, Scheme::private_key_error);
}

template <class Scheme>
void pqc_key_pair<Scheme>::set_private_key(const void* data, std::size_t size)
{
    store_key(private_key_, data, size, Scheme::private_key_bytes, Scheme::private_key_error);
}

template <class Scheme>
void pqc_key_pair<Scheme>::set_public_key(std::string&& key)
{
    store_key(public_key_, std::move(key), Scheme::public_key_bytes, Scheme::public_key_error);
}

template <class Scheme>
void pqc_key_pair<Scheme>::set_public_key(std::string_view key)
{
    store_key(public_key_, key.data(), key.size(), Scheme::public_key_bytes, Scheme::public_key_error);
}

template <class Scheme>
void pqc_key_pair<Scheme>::set_public_key(const void* data, std::size_t size)
{
    store_key(public_key_, data, size, Scheme::public_key_bytes, Scheme::public_key_error);
}

// These must follow the member definitions above. The header declares both as extern, so other
// files rely on the code generated here.
template class pqc_key_pair<dilithium_scheme>;
template class pqc_key_pair<kyber_scheme>;

namespace {

template <class Scheme>
std::ostream& print(std::ostream& out, const pqc_key_pair<Scheme>& keys)
{
    out << Scheme::print_title;
    print_private_key(out, "private_key", keys.private_key());
    print_public_key(out, "public_key", keys.public_key());
    return out;
}

} // namespace

std::ostream& dilithium_keys_print(std::ostream& out, const dilithium_keys& keys)
{
    return print(out, keys);
}

std::ostream& kyber_keys_print(std::ostream& out, const kyber_keys& keys)
{
    return print(out, keys);
}

} // namespace tav
