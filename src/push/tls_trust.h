// Where the HTTPS client's trust comes from: the PEM file named by TAVRINE_CERT_STORE when
// it is set, the system's store otherwise, and a built-in list of roots (made at build
// time from the system's bundle) for callers that want a fixed set. A context is loaded
// before any connection uses it; the loaders change only the context they are given.
// Only the push clients include this (it brings Asio's TLS context).
#pragma once

#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>

#include <cstddef>
#include <string_view>

namespace tav {

inline constexpr std::string_view cert_store_variable = "TAVRINE_CERT_STORE";

// Adds every built-in root to the context's store. Throws boost::system::system_error
// carrying the TLS error; the roots added before a failure stay.
void load_root_certificates(boost::asio::ssl::context& context);
void load_root_certificates(boost::asio::ssl::context& context, boost::system::error_code& ec);
// The number of roots in the built-in list.
std::size_t root_certificate_count();

// Trusts the PEM file at the path and switches peer verification on. Throws
// boost::system::system_error "load_verify_file" when the file cannot be loaded.
void load_certificate_store(boost::asio::ssl::context& context, std::string_view path);
// The same for the file TAVRINE_CERT_STORE names; problems go to the standard error stream.
void load_certificate_store(boost::asio::ssl::context& context);

// A client context that verifies every chain, at TLS 1.2 or later, trusting the variable's
// file when set and the system's store otherwise. A file that cannot be loaded leaves the
// store empty, so every handshake fails: an error in the setting never lowers the checks.
// Throws boost::system::system_error "context" when OpenSSL cannot make one.
boost::asio::ssl::context make_tls_context();

} // namespace tav
