/*
 * Builds the TLS context each HTTPS socket connects with, and offers loaders that add trusted
 * roots to a context the caller already has. make_tls_context picks the source of trust: the file
 * the environment variable names when it is set, the system's store when not. The built-in roots
 * are a separate source that it does not use. The loaders differ in how they tell of a failure: by
 * a throw, an error code or a line on standard error.
 */
#include "push/tls_trust.h"

#include "core/color.h"
#include "core/log.h"
#include "core/screen_output.h"
#include "push/root_certificates.h"

#include <boost/asio/buffer.hpp>
#include <boost/system/system_error.hpp>

#include <openssl/ssl.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace tav {
namespace {

std::optional<std::string> cert_store_path()
{
    // The string copy supplies the terminating null that getenv needs and a string_view does not
    // promise.
    const char* value = std::getenv(std::string(cert_store_variable).c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

void write_error(std::string_view text)
{
    const bool colour = is_colorized(std::cerr);
    std::string line(colour ? "\x1b[38;5;1m\x1b[1mERROR: \x1b[m" : "ERROR: ");
    line += text;
    screen_write(std::cerr, line);
}

} // namespace

void load_root_certificates(boost::asio::ssl::context& context, boost::system::error_code& ec)
{
    // Cleared first, so an empty built-in list reports success rather than whatever the caller's
    // code held.
    ec.clear();
    for (const auto pem : root_certificates()) {
        context.add_certificate_authority(boost::asio::buffer(pem.data(), pem.size()), ec);
        if (ec)
            return;
    }
}

void load_root_certificates(boost::asio::ssl::context& context)
{
    boost::system::error_code ec;
    load_root_certificates(context, ec);
    if (ec)
        throw boost::system::system_error(ec, "add_certificate_authority");
}

std::size_t root_certificate_count()
{
    return root_certificates().size();
}

void load_certificate_store(boost::asio::ssl::context& context, std::string_view path)
{
    // Throws system_error "load_verify_file".
    context.load_verify_file(std::string(path));
    // Comes after the load, so a file that throws leaves the context's verify mode as it was.
    context.set_verify_mode(boost::asio::ssl::verify_peer);
}

// Returns normally even when loading fails, so the caller cannot tell from the call itself. With
// the variable unset, the context is left untouched.
void load_certificate_store(boost::asio::ssl::context& context)
{
    const auto path = cert_store_path();
    if (!path) {
        write_error("Unable to load the HTTPS certificate store. Please set " + std::string(cert_store_variable) +
                    " to a valid location.\n");
        return;
    }
    try {
        load_certificate_store(context, *path);
    } catch (const std::exception&) {
        write_error("Unable to load '" + *path + "'. Please set " + std::string(cert_store_variable) +
                    " to a valid location.\n");
    }
}

boost::asio::ssl::context make_tls_context()
{
    boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
    context.set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2 |
                        boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::no_tlsv1 |
                        boost::asio::ssl::context::no_tlsv1_1 | boost::asio::ssl::context::no_compression);
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
    // Verification is on before any store is loaded: whatever fails below, no chain passes
    // unchecked.
    context.set_verify_mode(boost::asio::ssl::verify_peer);
    const auto path = cert_store_path();
    if (!path) {
        // Outside the try: an error here reaches the caller, whereas a file that fails below is
        // logged and the context still returned.
        context.set_default_verify_paths();
        return context;
    }
    try {
        load_certificate_store(context, *path);
    } catch (const std::exception&) {
        log_message(log_level::audit, "Unable to load " + *path + ". Please set " + std::string(cert_store_variable) +
                                          " to a valid location");
    }
    return context;
}

} // namespace tav
