/*
 * Drives the connecting side of the handshake over loopback against a responder whose answer the
 * test chooses, and checks what the client is left with: error, key, peer hash and session id. A
 * table pairs answers with expected results, and check_rows plays it through three runners of one
 * signature. Further tests seal frames with the agreed key, let the deadline expire on a silent
 * responder, and pass keys that cannot form a request. A test joins the responder before it reads
 * the secret, session id or client hash recorded there.
 */
#include "responder.h"

#include "core/handshake_exception.h"
#include "crypto/aes_gcm.h"
#include "crypto/random.h"
#include "net/handshake_socket.h"
#include "net/socket_error_packet.h"

#include <boost/asio/error.hpp>

#include <type_traits>

namespace tav::test {
namespace {

using answer_type = responder::answer_type;

// What a client made of one handshake.
struct outcome
{
    // Filled in by the asynchronous runs; the blocking run leaves it at success and reports
    // through thrown, so check_rows compares one or the other.
    error_code ec;
    // The blocking form's exception text.
    std::string thrown;
    bool keyed = false;
    std::string peer_hash;
    std::string session_id;
};

// What an asynchronous open ends with, handed from its callback to the test.
struct completion
{
    // Shared with the callback, which can then still set the value after this object has gone out
    // of scope.
    std::shared_ptr<std::promise<error_code>> done = std::make_shared<std::promise<error_code>>();
    // Declared after done, because members are initialised in declaration order and this one reads
    // done.
    std::future<error_code> future = done->get_future();
};

// Copies the state while the client is still open; ec and thrown are left for the caller.
template <typename Client>
outcome outcome_of(const std::shared_ptr<Client>& client)
{
    outcome result;
    result.keyed = client->has_key();
    result.peer_hash = client->peer_hash;
    result.session_id = client->session_id;
    return result;
}

// Opens and runs the handshake asynchronously: a client socket by host name, a server
// connection with open_handshake.
template <typename Client>
outcome run_async(boost::asio::io_context& io, std::uint16_t port, const std::shared_ptr<entity>& keys,
                  const std::string& expected_hash)
{
    auto client = std::make_shared<Client>(io);
    client->expected_hash = expected_hash;
    completion opened;
    auto done = opened.done;
    auto& future = opened.future;
    // Holding client here keeps the socket alive until the completion has run.
    auto callback = [client, done](const error_code& ec) { done->set_value(ec); };
    // The two classes name the operation differently; the branch not taken is discarded, so a
    // class needs just its own method.
    if constexpr (std::is_same_v<Client, handshake_socket>)
        client->async_open(keys, "127.0.0.1", port, callback);
    else
        client->open_handshake(keys, "127.0.0.1", port, callback);
    const error_code ec = wait(future);
    outcome result = outcome_of(client);
    result.ec = ec;
    client->close();
    return result;
}

// Connects and shakes hands as two separate calls. A failed handshake arrives as an exception,
// whose text is kept, and the client's state is collected either way.
outcome run_blocking_client(boost::asio::io_context& io, std::uint16_t port, const std::shared_ptr<entity>& keys,
                            const std::string& expected_hash)
{
    auto client = std::make_shared<handshake_socket>(io);
    client->expected_hash = expected_hash;
    std::string thrown;
    EXPECT_TRUE(client->open("127.0.0.1", port));
    try {
        EXPECT_EQ(client->handshake(keys), client->peer_hash);
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    outcome result = outcome_of(client);
    result.thrown = thrown;
    client->close();
    return result;
}

// Passes on the responder's own reply. The optional result leaves room for an answer that sends
// nothing, as the deadline test does.
answer_type honest()
{
    return [](responder& r, std::string_view request) -> std::optional<std::string> { return r.respond(request); };
}

// The honest response with one byte flipped.
answer_type flipped(std::size_t offset)
{
    return [offset](responder& r, std::string_view request) -> std::optional<std::string> {
        std::string reply = r.respond(request);
        // Flipping the lowest bit is certain to change the byte: 0x40 becomes 0x41. The offset
        // must lie inside the reply.
        reply[offset] ^= 0x01;
        return reply;
    };
}

// Brings the honest response to exactly size bytes, filling it up with random padding or cutting
// it at the end.
answer_type resized(std::size_t size)
{
    return [size](responder& r, std::string_view request) -> std::optional<std::string> {
        std::string reply = r.respond(request);
        // The padding is signed by nothing: more of it changes no signature.
        if (size > reply.size())
            reply += random_bytes(size - reply.size());
        reply.resize(size);
        return reply;
    };
}

// Replaces the response altogether: respond is not called and the request goes unread.
answer_type error_packet(socket_error code)
{
    return [code](responder&, std::string_view) -> std::optional<std::string> {
        return make_socket_error_packet(code);
    };
}

// Selects the hash the client is told to expect: none, the responder's own, or that of different
// keys.
enum class expect
{
    anyone,
    this_server,
    another_server
};

// One row serves the three runners: code is compared for the asynchronous ones, blocking_text for
// the blocking one.
struct row
{
    const char* name;
    answer_type answer;
    bool kyber_private_key;
    expect expected;
    // Also decides the rest of the outcome: a key and a session id are expected exactly when this
    // is none.
    socket_error code;
    // peer_hash holds the responder's hash afterwards.
    bool hash_known;
    const char* blocking_text;
};

// The failures show how far the client got. A wrong peer hash is refused with peer_hash still
// empty, while the missing private key is noticed after peer_hash is filled in, so that is the one
// failing row with hash_known true. For the error packet the two forms differ: the asynchronous
// one reports invalid_size, the blocking one throws the text of the code inside the packet.
const row rows[] = {
    {"longest response", resized(handshake_response::max_length), true, expect::anyone, socket_error::none, true, ""},
    {"the expected server", honest(), true, expect::this_server, socket_error::none, true, ""},
    {"error packet", error_packet(socket_error::invalid_signature), true, expect::anyone, socket_error::invalid_size,
     false, "Invalid Signature"},
    {"one byte short", resized(handshake_response::min_length - 1), true, expect::anyone,
     socket_error::invalid_response, false, "Invalid handshake response"},
    {"session id changed", flipped(0), true, expect::anyone, socket_error::invalid_signature, false,
     "Invalid handshake dilithium verification"},
    {"ed25519 signature wrong", flipped(handshake_response::ed25519_signature_field.offset), true, expect::anyone,
     socket_error::invalid_signature, false, "Invalid handshake ed25519 verification"},
    {"another server", honest(), true, expect::another_server, socket_error::invalid_signature, false,
     "Invalid handshake peer hash"},
    {"no kyber private key", honest(), false, expect::anyone, socket_error::invalid_decryption, true,
     "Invalid handshake kyber decapsulation"},
};

using client_run = outcome (*)(boost::asio::io_context&, std::uint16_t, const std::shared_ptr<entity>&,
                               const std::string&);

// Keys, responder and client are new for each row, so no state carries over; the event loop is
// shared.
void check_rows(client_run run, bool blocking)
{
    event_loop loop;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto keys = make_client_keys(r.kyber_private_key);
        responder server(r.answer);
        const std::string expected_hash = r.expected == expect::this_server    ? server.keys.key_hash()
                                          : r.expected == expect::another_server ? server_keys().key_hash()
                                                                                 : std::string();
        const outcome got = run(loop.io, server.port(), keys, expected_hash);
        server.join();
        if (blocking)
            EXPECT_EQ(got.thrown, r.blocking_text);
        else
            EXPECT_EQ(got.ec, r.code) << got.ec.message();
        const bool accepted = r.code == socket_error::none;
        EXPECT_EQ(got.keyed, accepted);
        // A refused handshake must leave no session id behind, even where the peer hash stays
        // known.
        EXPECT_EQ(got.session_id, accepted ? server.session_id : "");
        EXPECT_EQ(got.peer_hash, r.hash_known ? server.keys.key_hash() : "");
    }
}

TEST(client_handshake, every_outcome_of_the_client_socket)
{
    check_rows(run_async<handshake_socket>, false);
}

TEST(client_handshake, every_outcome_of_the_blocking_form)
{
    check_rows(run_blocking_client, true);
}

// The table applies unchanged to pqc_socket, so both classes have to report the same codes.
TEST(client_handshake, every_outcome_of_a_server_connection)
{
    check_rows(run_async<pqc_socket>, false);
}

TEST(client_handshake, both_sides_share_the_key_and_seal_frames_both_ways)
{
    event_loop loop;
    auto keys = make_client_keys();
    responder server(honest());
    auto client = std::make_shared<handshake_socket>(loop.io);
    completion opened;
    auto done = opened.done;
    auto& future = opened.future;
    client->async_open(keys, boost::asio::ip::address_v4::loopback(), server.port(),
                       [done](const error_code& ec) { done->set_value(ec); });
    ASSERT_FALSE(wait(future));
    server.join();
    // Stops here on a wrong length, before the cipher is built from the secret.
    ASSERT_EQ(server.secret.size(), 32u);
    EXPECT_EQ(server.client_hash, key_hash_of(keys));
    EXPECT_EQ(client->peer_hash, server.keys.key_hash());

    // The client seals with its key and the responder opens with the secret it made; back
    // the same way.
    aes_gcm cipher(server.secret);
    auto replied = std::make_shared<std::promise<read_result>>();
    auto reply = replied->get_future();
    client->async_write_read(std::make_shared<std::string>("ping"),
                             [replied](const error_code& ec, std::string_view payload) {
                                 // The payload is copied because the test reads it after the
                                 // callback has returned, when the view may no longer be valid.
                                 replied->set_value({ec, std::string(payload)});
                             });
    const std::string sealed = server.receive();
    // The 4 bytes of ping plus the cipher's overhead; receive has already taken off the length
    // prefix.
    EXPECT_EQ(sealed.size(), 4u + aes_gcm::overhead_bytes);
    EXPECT_EQ(cipher.decrypt(std::string_view(sealed)), "ping");
    server.send(cipher.encrypt(std::string_view("pong")));
    const read_result got = wait(reply);
    EXPECT_FALSE(got.ec);
    EXPECT_EQ(got.payload, "pong");

    // The count is what went onto the wire: a 4-byte prefix, the 5 bytes of again and the
    // overhead.
    EXPECT_EQ(client->write("again"), 4u + 5u + aes_gcm::overhead_bytes);
    EXPECT_EQ(cipher.decrypt(std::string_view(server.receive())), "again");
    // Sent before read is called, since read blocks this same thread.
    server.send(cipher.encrypt(std::string_view("back")));
    EXPECT_EQ(client->read(), "back");
    client->close();
}

TEST(client_handshake, a_server_connection_seals_frames_after_its_outbound_handshake)
{
    event_loop loop;
    auto keys = make_client_keys();
    responder server(honest());
    auto client = std::make_shared<pqc_socket>(loop.io);
    completion opened;
    auto done = opened.done;
    auto& future = opened.future;
    client->open_handshake(keys, boost::asio::ip::address_v4::loopback(), server.port(),
                           [client, done](const error_code& ec) { done->set_value(ec); });
    ASSERT_FALSE(wait(future));
    server.join();
    EXPECT_EQ(client->peer_hash, server.keys.key_hash());

    aes_gcm cipher(server.secret);
    auto written = start_write(client, std::make_shared<std::string>("ping"));
    // Here too the count includes the prefix: 4 bytes of it, 4 of ping, then the overhead.
    EXPECT_EQ(wait(written).count, 4u + 4u + aes_gcm::overhead_bytes);
    EXPECT_EQ(cipher.decrypt(std::string_view(server.receive())), "ping");
    server.send(cipher.encrypt(std::string_view("pong")));
    auto read = start_read(client);
    EXPECT_EQ(wait(read).payload, "pong");
    client->close();
}

TEST(client_handshake, a_silent_responder_ends_it_at_the_deadline)
{
    event_loop loop;
    auto keys = make_client_keys();
    // An empty optional means no reply, so the client's read stays pending until its deadline.
    const auto silent = [](responder&, std::string_view) -> std::optional<std::string> { return std::nullopt; };
    {
        responder server(silent);
        auto client = std::make_shared<handshake_socket>(loop.io);
        // Set before the open, so that the limit covers this handshake.
        client->time_limit = std::chrono::seconds(1);
        completion opened;
        auto done = opened.done;
        auto& future = opened.future;
        client->async_open(keys, "127.0.0.1", server.port(), [done](const error_code& ec) { done->set_value(ec); });
        // The deadline shuts the connection down and closes it: the pending read ends at
        // whichever of the two it meets first.
        const error_code ec = wait(future);
        EXPECT_TRUE(ec == boost::asio::error::operation_aborted || ec == boost::asio::error::eof) << ec.message();
        EXPECT_FALSE(client->is_open());
        EXPECT_FALSE(client->has_key());
    }
    {
        responder server(silent);
        auto client = std::make_shared<pqc_socket>(loop.io);
        // The same one second as above, given in nanoseconds.
        client->time_limit = std::chrono::nanoseconds(1'000'000'000);
        completion opened;
        auto done = opened.done;
        auto& future = opened.future;
        client->open_handshake(keys, "127.0.0.1", server.port(),
                               [client, done](const error_code& ec) { done->set_value(ec); });
        EXPECT_EQ(wait(future), boost::asio::error::operation_aborted);
        EXPECT_FALSE(client->has_key());
        client->close();
    }
}

TEST(client_handshake, keys_that_cannot_sign_a_request_are_refused_before_sending)
{
    event_loop loop;
    // Listens on a free port without accepting. The system completes the connection from the
    // backlog, so the errors below come from the keys and not from a refused connect.
    tcp::acceptor acceptor(loop.io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    const std::uint16_t port = acceptor.local_endpoint().port();
    auto no_kyber = std::make_shared<shared_entity>();
    no_kyber->add<dilithium_component>()->generate();
    no_kyber->add<ed25519_component>()->generate();
    auto empty_kyber = make_client_keys();
    // The component stays in place but holds no key, unlike no_kyber, which lacks the component
    // itself.
    empty_kyber->get<kyber_component>()->clear();

    for (const auto& keys : {std::shared_ptr<entity>(no_kyber), std::shared_ptr<entity>(empty_kyber)}) {
        auto client = std::make_shared<handshake_socket>(loop.io);
        completion opened;
        auto done = opened.done;
        auto& future = opened.future;
        client->async_open(keys, "127.0.0.1", port, [done](const error_code& ec) { done->set_value(ec); });
        // A failure inside the asynchronous chain reaches the callback as a code instead of being
        // thrown at the caller.
        EXPECT_EQ(wait(future), socket_error::exception);
        client->close();

        auto server_side = std::make_shared<pqc_socket>(loop.io);
        completion server_opened;
        auto server_done = server_opened.done;
        server_side->open_handshake(keys, "127.0.0.1", port,
                                    [server_side, server_done](const error_code& ec) { server_done->set_value(ec); });
        EXPECT_EQ(wait(server_opened.future), socket_error::exception);
        server_side->close();
    }
    // No shared_ptr owns this temporary, so the socket cannot obtain a shared pointer to itself
    // and the call throws before the callback is involved.
    EXPECT_THROW(handshake_socket(loop.io).async_open(no_kyber, "127.0.0.1", port, [](const error_code&) {}),
                 std::bad_weak_ptr);
    auto direct = std::make_shared<handshake_socket>(loop.io);
    // Called directly, the handshake throws for unusable keys at once, where async_open turned the
    // same failure into a code.
    EXPECT_THROW(direct->async_handshake(no_kyber, [](const error_code&) {}), handshake_exception);
}

} // namespace
} // namespace tav::test
