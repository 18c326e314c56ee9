// Certificates made at test time with OpenSSL: a CA, and leaves it signs for given names,
// valid now or already expired, all as PEM text.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tav::test {

// Both texts belong together: the key is the private half of the certificate's public key, and the
// test server loads the two side by side.
struct pem_pair
{
    std::string certificate;
    std::string key;
};

class certificate_maker
{
public:
    // Owns both OpenSSL objects and can be moved but not copied. A CA has to stay alive while
    // leaves are made from it, since make() borrows its certificate and key.
    struct issued
    {
        std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};

        pem_pair pem() const { return {to_pem(cert.get()), key_pem(key.get())}; }
    };

    // A self-signed CA.
    static issued authority(const char* name) { return make(name, nullptr, "", true, 0); }

    // A leaf signed by the CA for the subject alternative names ("DNS:localhost,IP:127.0.0.1");
    // an expired one ended a day ago.
    static issued leaf(const issued& ca, const char* names, bool expired = false)
    {
        return make("leaf", &ca, names, false, expired ? -1 : 0);
    }

private:
    static std::string to_pem(X509* cert)
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        return drain(bio);
    }
    static std::string key_pem(EVP_PKEY* key)
    {
        BIO* bio = BIO_new(BIO_s_mem());
        // The null cipher writes the key unencrypted, so it loads again without a password.
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        return drain(bio);
    }
    // Takes over the BIO and frees it. The text is copied out first, because data points into the
    // BIO's own buffer, which has a length but no closing NUL.
    static std::string drain(BIO* bio)
    {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        std::string out(data, static_cast<std::size_t>(size));
        BIO_free(bio);
        return out;
    }

    // Turns OpenSSL's textual form of an extension into the real one and throws if the value does
    // not parse. For a self-signed certificate, issuer and cert are the same object.
    static void extend(X509* cert, X509* issuer, int nid, const char* value)
    {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (ext == nullptr)
            throw std::runtime_error("extension");
        // The certificate stores its own copy, at the end of its list (-1), so ext is still ours
        // to free.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }

    // A null ca makes the certificate its own issuer, signed with its own key. Only the sign of
    // expired_days counts: a negative value gives a period from three days ago to one day ago,
    // others from an hour ago to a day ahead.
    static issued make(const char* name, const issued* ca, const char* names, bool is_ca, int expired_days)
    {
        // Kept across calls, so certificates from the same CA do not share a serial number.
        static long serial = 1;
        issued out;
        out.key.reset(EVP_EC_gen("P-256"));
        out.cert.reset(X509_new());
        X509* cert = out.cert.get();
        // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
        if (expired_days < 0) {
            X509_gmtime_adj(X509_getm_notBefore(cert), -3 * 86400);
            X509_gmtime_adj(X509_getm_notAfter(cert), -86400);
        } else {
            X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
            X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        }
        // Set before the extensions, as the "hash" key identifier below is computed from this
        // public key.
        X509_set_pubkey(cert, out.key.get());
        X509_NAME* subject = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
        X509* issuer = ca ? ca->cert.get() : cert;
        X509_set_issuer_name(cert, X509_get_subject_name(issuer));
        extend(cert, issuer, NID_basic_constraints, is_ca ? "critical,CA:TRUE" : "CA:FALSE");
        if (is_ca)
            extend(cert, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
        extend(cert, issuer, NID_subject_key_identifier, "hash");
        if (*names != '\0')
            extend(cert, issuer, NID_subject_alt_name, names);
        // Signing comes last because the signature covers the fields and extensions set above; a
        // later change would invalidate it.
        X509_sign(cert, ca ? ca->key.get() : out.key.get(), EVP_sha256());
        return out;
    }
};

} // namespace tav::test
