// The HTTP and HTTPS clients against servers the test starts on the loopback interface:
// whom the HTTPS client trusts, and how both read what a server sends or fails to send.
#include "web_server.h"

#include "core/temp_folder.h"
#include "net/loopback.h"
#include "push/http_socket.h"
#include "push/https_socket.h"
#include "push/tls_trust.h"
#include "push/web_error.h"
#include "push/web_message.h"

#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>

namespace tav {
namespace {

using test::ending;
using test::event_loop;
using test::wait;
using test::web_server;
using error_code = boost::system::error_code;

// What one completion handler reported. The response may be set even when ec holds an error, so ec
// has to be looked at first.
struct exchange
{
    error_code ec;
    std::shared_ptr<http_response> response;
};

std::shared_ptr<http_request> get_request(const std::string& host)
{
    auto request = std::make_shared<http_request>();
    request->method(boost::beast::http::verb::get);
    request->target("/");
    request->set(boost::beast::http::field::host, host);
    return request;
}

template <class Socket>
error_code open(const std::shared_ptr<Socket>& socket, const std::string& host, std::uint16_t port)
{
    // The handler refers to this local promise, so the function must not return before the handler
    // has run; waiting on the future holds it here. ask(), read_next() and close() work the same
    // way.
    std::promise<error_code> done;
    auto future = done.get_future();
    socket->async_open(host, port, [&done](const error_code& ec) { done.set_value(ec); });
    return wait(future);
}

template <class Socket>
exchange ask(const std::shared_ptr<Socket>& socket, const std::string& host)
{
    std::promise<exchange> done;
    auto future = done.get_future();
    // The host goes into the Host header only; the connection is the one open() made earlier.
    socket->async_write_read(get_request(host), [&done](const error_code& ec, const std::shared_ptr<http_response>& r) {
        done.set_value({ec, r});
    });
    return wait(future);
}

template <class Socket>
exchange read_next(const std::shared_ptr<Socket>& socket)
{
    std::promise<exchange> done;
    auto future = done.get_future();
    // Sends nothing: it reads a further response to what was already asked.
    socket->async_read([&done](const error_code& ec, const std::shared_ptr<http_response>& r) { done.set_value({ec, r}); });
    return wait(future);
}

template <class Socket>
void close(const std::shared_ptr<Socket>& socket)
{
    std::promise<error_code> done;
    auto future = done.get_future();
    socket->async_close([&done](const error_code& ec) { done.set_value(ec); });
    // Closing is expected to succeed after a failed open or read too, so tests can call this on
    // either path.
    EXPECT_FALSE(wait(future));
}

std::string response_bytes(const std::string& body)
{
    // The length is taken from the body, which lets a reader split responses sent back to back:
    // "one" gives Content-Length: 3, and the next response starts right after those three bytes.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Where the client's first try at the host goes: "localhost" may name ::1 alone.
boost::asio::ip::address resolved(const std::string& host)
{
    boost::asio::io_context io;
    return boost::asio::ip::tcp::resolver(io).resolve(host, "0").begin()->endpoint().address();
}

// Sets the environment variable that names the CA file for the length of a scope. No value means
// unset, which differs from a value that is the empty string. The destructor unsets the variable
// rather than bringing back an earlier value, so build the guard before the client that is to see
// it.
class cert_store_variable_guard
{
public:
    explicit cert_store_variable_guard(const std::optional<std::string>& value)
    {
        const std::string name(cert_store_variable);
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ~cert_store_variable_guard() { ::unsetenv(std::string(cert_store_variable).c_str()); }
};

TEST(https_socket, trusts_only_a_valid_chain_for_the_name_it_asked_for)
{
    using maker = test::certificate_maker;
    // The three leaves come from the same CA, and the bad ones each differ from the good one in a
    // single respect, name or dates, so a refusal points to that respect.
    const auto ca = maker::authority("Test CA");
    const auto other_ca = maker::authority("Other CA");
    const auto good = maker::leaf(ca, "DNS:localhost,IP:127.0.0.1").pem();
    const auto wrong_name = maker::leaf(ca, "DNS:other.test").pem();
    const auto expired = maker::leaf(ca, "DNS:localhost,IP:127.0.0.1", true).pem();

    test::temp_folder folder;
    const std::string ca_file = folder / "ca.pem";
    const std::string other_file = folder / "other.pem";
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // client reads it.
    std::ofstream(ca_file) << ca.pem().certificate;
    std::ofstream(other_file) << other_ca.pem().certificate;

    struct row
    {
        const char* name;
        std::optional<std::string> store;
        const char* host;
        // A reference: the PEM pairs above have to outlive the rows.
        const test::pem_pair& leaf;
        bool trusted;
    };
    // Only the first two rows may connect. The second matches the leaf's IP entry instead of its
    // DNS entry. The last three must end in refusal, not in a connection without checks, since
    // none of those stores holds the test CA.
    const row rows[] = {
        {"named CA, localhost", ca_file, "localhost", good, true},
        {"named CA, address", ca_file, "127.0.0.1", good, true},
        {"unknown CA", other_file, "localhost", good, false},
        {"another name", ca_file, "localhost", wrong_name, false},
        {"expired leaf", ca_file, "localhost", expired, false},
        {"variable unset: the system's store", std::nullopt, "localhost", good, false},
        {"unreadable file", folder / "missing.pem", "localhost", good, false},
        {"empty variable", std::string(), "localhost", good, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const cert_store_variable_guard variable(r.store);
        // Made anew for each row, as a server accepts one connection. It is declared before the
        // loop and the socket and so destroyed after them; its destructor joins the thread that
        // talks to this client.
        web_server server({response_bytes("ok"), ending::close, resolved(r.host)}, r.leaf);
        event_loop loop;
        auto socket = std::make_shared<https_socket>(loop.io);
        const error_code opened = open(socket, r.host, server.port());
        if (!r.trusted) {
            // Any error will do here: which one depends on why the chain or name was refused.
            EXPECT_TRUE(opened);
            close(socket);
            continue;
        }
        ASSERT_FALSE(opened) << opened.message();
        const auto got = ask(socket, r.host);
        ASSERT_FALSE(got.ec) << got.ec.message();
        EXPECT_EQ(got.response->result_int(), 200u);
        EXPECT_EQ(got.response->body(), "ok");
        EXPECT_TRUE(got.response->to_result().valid());
        close(socket);
        EXPECT_TRUE(socket->is_closed());
    }
}

// What each client makes of what the server sends, or fails to send.
template <class Socket>
void check_reads(const test::pem_pair* leaf)
{
    // Both responses go out in one write, so the client can receive bytes of the second while
    // reading the first.
    const std::string two = response_bytes("one") + response_bytes("two");
    struct row
    {
        const char* name;
        test::script script;
        error_code expected;
    };
    // The first two rows go just past the limits: 9000000 bytes against 8388608, and a header of
    // over 9000 against 8192. The server keeps the connection open there, so the error has to come
    // from the limit and not from a close. The oversized body is only announced, never sent. The
    // third row delivers 3 of 10 promised bytes.
    const row rows[] = {
        {"body over 8 MiB", {"HTTP/1.1 200 OK\r\nContent-Length: 9000000\r\n\r\n", ending::wait_for_client},
         boost::beast::http::error::body_limit},
        {"header over 8 KiB", {"HTTP/1.1 200 OK\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n", ending::wait_for_client},
         boost::beast::http::error::header_limit},
        {"close mid-response", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", ending::close},
         boost::beast::http::error::partial_message},
        {"silent server", {"", ending::wait_for_client}, boost::beast::error::timeout},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto server = leaf ? std::make_unique<web_server>(r.script, *leaf) : std::make_unique<web_server>(r.script);
        event_loop loop;
        auto socket = std::make_shared<Socket>(loop.io);
        ASSERT_FALSE(open(socket, "127.0.0.1", server->port()));
        // Short for the silent server alone, once connected: the rest keep the usual limit.
        if (r.expected == boost::beast::error::timeout)
            socket->set_timeout(std::chrono::milliseconds(300));
        const auto got = ask(socket, "127.0.0.1");
        EXPECT_EQ(got.ec, r.expected) << got.ec.message();
        ASSERT_TRUE(got.response);
        // A failed read still hands over a response with status 200 and no body, even from the
        // silent server, which sent no status, and after the cut one, whose "abc" is not passed
        // on. Success can therefore be told from ec alone.
        EXPECT_EQ(got.response->result_int(), 200u);
        EXPECT_TRUE(got.response->body().empty());
        // Ends the connection that a wait_for_client server is reading from, which lets its thread
        // finish and the server's destructor return.
        close(socket);
    }

    // Two responses sent at once: each read takes one, the second from the kept bytes.
    const test::script both{two, ending::wait_for_client};
    auto server = leaf ? std::make_unique<web_server>(both, *leaf) : std::make_unique<web_server>(both);
    event_loop loop;
    auto socket = std::make_shared<Socket>(loop.io);
    ASSERT_FALSE(open(socket, "127.0.0.1", server->port()));
    EXPECT_EQ(ask(socket, "127.0.0.1").response->body(), "one");
    // No second request is sent; the server reads only one request head and would not answer
    // another.
    EXPECT_EQ(read_next(socket).response->body(), "two");
    close(socket);
}

class https_reads : public ::testing::Test
{
protected:
    void SetUp() override { std::ofstream(ca_file) << ca.pem().certificate; }

    // The order of these members matters, as they are initialised from top to bottom: the leaf is
    // signed by ca, and ca_file is a path inside folder.
    test::certificate_maker::issued ca = test::certificate_maker::authority("Test CA");
    test::pem_pair leaf = test::certificate_maker::leaf(ca, "IP:127.0.0.1").pem();
    test::temp_folder folder;
    std::string ca_file = folder / "ca.pem";
};

TEST(http_socket, reads_one_response_each_and_fails_on_what_breaks_the_limits)
{
    check_reads<http_socket>(nullptr);
}

TEST_F(https_reads, reads_one_response_each_and_fails_on_what_breaks_the_limits)
{
    const cert_store_variable_guard variable(ca_file);
    check_reads<https_socket>(&leaf);
}

TEST_F(https_reads, a_tcp_close_without_the_tls_close_is_a_truncated_stream)
{
    const cert_store_variable_guard variable(ca_file);
    // The header is cut off as well, but the missing TLS close is what must be reported:
    // stream_truncated, where a clean close in the middle of a response gives partial_message.
    web_server server({"HTTP/1.1 200 OK\r\n", ending::tcp_close}, leaf);
    event_loop loop;
    auto socket = std::make_shared<https_socket>(loop.io);
    ASSERT_FALSE(open(socket, "127.0.0.1", server.port()));
    EXPECT_EQ(ask(socket, "127.0.0.1").ec, boost::asio::ssl::error::stream_truncated);
    close(socket);
}

// The client's own minimum refuses an old server even where the library's floor would
// let it through: the second row lowers that floor on the client's context.
TEST_F(https_reads, a_server_offering_only_tls_1_1_is_refused)
{
    const cert_store_variable_guard variable(ca_file);
    {
        // The inner scope finishes this server and client before the second attempt, which needs a
        // server of its own.
        web_server server({response_bytes("ok"), ending::close}, leaf, TLS1_1_VERSION);
        event_loop loop;
        auto socket = std::make_shared<https_socket>(loop.io);
        EXPECT_TRUE(open(socket, "127.0.0.1", server.port()));
        close(socket);
    }
    web_server server({response_bytes("ok"), ending::close}, leaf, TLS1_1_VERSION);
    // Uses the client's own context without https_socket around it, so the security level can be
    // lowered before the handshake. The guard above is still in force while it is made.
    auto context = make_tls_context();
    SSL_CTX_set_security_level(context.native_handle(), 0);
    boost::asio::io_context io;
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(io, context);
    // This overload throws if the TCP connection fails, so refused can only hold the outcome of
    // the handshake.
    stream.next_layer().connect({boost::asio::ip::address_v4::loopback(), server.port()});
    error_code refused;
    stream.handshake(boost::asio::ssl::stream_base::client, refused);
    // The category shows that TLS itself turned the server down; a dropped connection would carry
    // a different one.
    EXPECT_EQ(refused.category(), boost::asio::error::get_ssl_category()) << refused.message();
}

TEST(https_socket, a_server_name_openssl_refuses_ends_the_open_before_any_connection)
{
    // The two lengths lie just outside what OpenSSL takes as a server name, 1 to 255 bytes. No
    // server is started, so a client that went on to connect would report some other category.
    for (const std::string& host : {std::string(), std::string(256, 'a')}) {
        SCOPED_TRACE(host.size());
        event_loop loop;
        auto socket = std::make_shared<https_socket>(loop.io);
        const error_code refused = open(socket, host, 443);
        EXPECT_EQ(refused.category(), boost::asio::error::get_ssl_category());
        // Already closed without a call to close(): the failed open leaves nothing behind to shut
        // down.
        EXPECT_TRUE(socket->is_closed());
    }
}

TEST(http_socket, a_closed_connection_opens_again_with_nothing_kept)
{
    const std::string two = response_bytes("one") + response_bytes("two");
    // Sends "two" along with "one", so unread bytes may be left in the client when it closes. Were
    // they kept, the request to the second server would be answered with "two" instead of "three".
    web_server first({two, ending::wait_for_client});
    web_server second({response_bytes("three"), ending::wait_for_client});
    event_loop loop;
    auto socket = std::make_shared<http_socket>(loop.io);
    // A socket that was never opened counts as closed.
    EXPECT_TRUE(socket->is_closed());
    ASSERT_FALSE(open(socket, "127.0.0.1", first.port()));
    EXPECT_EQ(ask(socket, "127.0.0.1").response->body(), "one");
    close(socket);
    ASSERT_FALSE(open(socket, "127.0.0.1", second.port()));
    EXPECT_EQ(ask(socket, "127.0.0.1").response->body(), "three");
    close(socket);
}

TEST(web_errors, the_categories_name_the_exception_code_only)
{
    EXPECT_EQ(error_code(http_error::exception).message(), "exception");
    EXPECT_EQ(error_code(https_error::exception).message(), "exception");
    // A value outside the enum gives an empty message, not an exception or a borrowed text.
    EXPECT_EQ(error_code(2, http_error_category()).message(), "");
    // Both have the same message, yet error codes compare by category as well as value, so an HTTP
    // failure is not mistaken for an HTTPS one.
    EXPECT_NE(error_code(http_error::exception), error_code(https_error::exception));
    EXPECT_FALSE(http_result{}.valid());
    EXPECT_FALSE((http_result{"", 404}).valid());
}

TEST(tls_trust, the_built_in_list_loads_whole_into_a_fresh_context)
{
    std::ifstream bundle(TAV_ROOT_BUNDLE);
    std::size_t in_bundle = 0;
    // Counts certificates by their opening lines; each comparison adds 0 or 1.
    for (std::string line; std::getline(bundle, line);)
        in_bundle += line == "-----BEGIN CERTIFICATE-----";
    // Without this, a bundle that could not be opened would count as 0 and could agree with an
    // empty built-in list.
    ASSERT_GT(in_bundle, 0u) << "the system's CA bundle";
    EXPECT_EQ(root_certificate_count(), in_bundle);

    boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
    load_root_certificates(context);
    // The context is fresh, so its store holds only what was just loaded. OpenSSL does not store
    // the same certificate twice, so equal counts mean that none was dropped or repeated. The list
    // still belongs to the store and must not be freed here.
    const auto* objects = X509_STORE_get0_objects(SSL_CTX_get_cert_store(context.native_handle()));
    EXPECT_EQ(static_cast<std::size_t>(sk_X509_OBJECT_num(objects)), in_bundle);
}

} // namespace
} // namespace tav
