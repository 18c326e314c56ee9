/*
 * Drives the client's TCP socket against real peers on the loopback interface, through its
 * blocking and its asynchronous calls. The socket's work runs on its strand in an event loop,
 * while the tests act as the peer from their own thread, so results come back through promises and
 * a close is seen only after draining the strand. Messages travel as a four-byte length and a
 * payload, which is sealed once a key is set. The later tests cover opening by address and name,
 * deadlines, strand use, the exceptions of blocking calls, and ownership.
 */
#include "loopback.h"

#include "core/context_component.h"
#include "core/exception.h"
#include "core/shared_entity.h"
#include "crypto/aes_gcm.h"
#include "crypto/random.h"
#include "net/socket_impl_state.h"
#include "net/tcp_socket.h"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tav::test {
namespace {

const std::string session_key(32, '\x42');

// Waits until the work queued on the client's strand before it has run (close's last step).
void drain(const std::shared_ptr<tcp_socket>& client)
{
    // Held by a shared pointer that the posted handler copies, so the promise is still there if
    // the wait below gives up before the handler runs.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    boost::asio::post(client->get_state().strand, [done] { done->set_value(); });
    ASSERT_EQ(future.wait_for(patience), std::future_status::ready);
}

std::future<read_result> start_client_read(const std::shared_ptr<tcp_socket>& client)
{
    auto promise = std::make_shared<std::promise<read_result>>();
    auto future = promise->get_future();
    // The payload is copied into a string inside the callback, so the result does not depend on
    // how long the viewed bytes stay in place.
    client->async_read([promise](const error_code& ec, std::string_view payload) {
        promise->set_value({ec, std::string(payload)});
    });
    return future;
}

// A client connected by address to a blocking peer on the loopback interface.
class client_connection : public ::testing::Test
{
protected:
    // The acceptor has been listening since the fixture was built, so the system can complete the
    // connection from its backlog: the blocking open returns before accept is called, and one
    // thread can do both.
    void SetUp() override
    {
        client = std::make_shared<tcp_socket>(loop_.io);
        ASSERT_TRUE(client->open("127.0.0.1", acceptor_.local_endpoint().port()));
        acceptor_.accept(peer);
    }

    // The order matters. The client is closed before the test's pointer goes, and the loop is
    // joined before the check, so handlers that still held the socket have finished by then. A
    // pointer that has not expired after that means something keeps the socket alive.
    void TearDown() override
    {
        error_code ignored;
        peer.close(ignored);
        client->close();
        std::weak_ptr<tcp_socket> weak = client;
        client.reset();
        loop_.join();
        EXPECT_TRUE(weak.expired()) << "the socket outlived its owner";
    }

    // Sent from a thread of its own: a large frame fills the socket buffers before the
    // client has read it.
    std::thread send(std::string bytes)
    {
        // The bytes move into the thread, but the peer is used through this fixture, so the caller
        // must join the thread before the test ends.
        return std::thread([this, bytes = std::move(bytes)] { boost::asio::write(peer, boost::asio::buffer(bytes)); });
    }

    std::string receive_frame() { return test::receive_frame(peer); }

    event_loop loop_;
    std::shared_ptr<tcp_socket> client;
    // Declared before the acceptor and the peer, which are built on it and must be destroyed
    // before it.
    boost::asio::io_context peer_io;
    tcp::acceptor acceptor_{peer_io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0)};
    tcp::socket peer{peer_io};
};

TEST_F(client_connection, opens_by_address_and_close_forgets_the_peer)
{
    EXPECT_TRUE(client->is_open());
    EXPECT_EQ(client->address().to_string(), "127.0.0.1");
    EXPECT_EQ(client->port(), acceptor_.local_endpoint().port());
    EXPECT_NE(client->connected_time, 0);

    client->close();
    // The close finishes on the strand, so the state checked below is settled only after this.
    drain(client);
    EXPECT_FALSE(client->is_open());
    EXPECT_EQ(client->address().to_string(), "0.0.0.0");
    EXPECT_EQ(client->port(), 0);
    EXPECT_EQ(client->connected_time, 0);

    // Closed: a second close only forgets again; cancel has no descriptor to cancel.
    client->close();
    drain(client);
    try {
        client->cancel();
        ADD_FAILURE() << "cancel on a closed socket";
    } catch (const boost::system::system_error& e) {
        EXPECT_EQ(e.code(), boost::asio::error::bad_descriptor);
    }
}

TEST_F(client_connection, frames_are_read_as_received_or_opened_with_the_key)
{
    aes_gcm cipher(session_key);
    std::string forged = cipher.encrypt(std::string_view("a reply"));
    // One flipped bit leaves the length as it was but makes the authentication fail, so the frame
    // is read whole and then rejected.
    forged.back() ^= 0x01;
    const std::string largest = random_bytes(tcp_message_header::max_size());
    struct row
    {
        const char* name;
        bool keyed;
        std::string wire;
        std::string plain;
        // The length is refused, or the tag does not verify: the async read reports
        // socket_failure_code, the blocking read an empty view or the cipher's exception.
        bool refused;
        bool forged;
    };
    const row rows[] = {
        {"clear", false, frame("a reply"), "a reply", false, false},
        {"one byte", false, frame("x"), "x", false, false},
        {"largest", false, frame(largest), largest, false, false},
        {"length zero", false, tcp_message_header::to_string(0), "", true, false},
        {"over the limit", false, tcp_message_header::to_string(tcp_message_header::max_size() + 1), "", true, false},
        {"sealed", true, frame(cipher.encrypt(std::string_view("a reply"))), "a reply", false, false},
        // Under 28 bytes nothing was sealed (an error packet): opens to nothing.
        {"27 bytes keyed", true, frame(std::string(27, 'x')), "", false, false},
        {"tag altered", true, frame(forged), "", false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // An empty view takes the key away again, so the clear rows read the payload as it came.
        client->set_key(r.keyed ? std::string_view(session_key) : std::string_view());

        // Every row is sent twice over the same connection, first for the blocking read and then
        // for the asynchronous one. The rows with a refused length send the four length bytes and
        // no payload, so nothing is left over that the next read could take for a header.
        std::thread sender = send(r.wire);
        if (r.forged)
            EXPECT_ANY_THROW(client->read());
        else
            EXPECT_TRUE(client->read() == r.plain);
        sender.join();

        sender = send(r.wire);
        auto read = start_client_read(client);
        const read_result got = wait(read);
        sender.join();
        if (r.refused || r.forged) {
            EXPECT_EQ(got.ec, socket_failure_code);
            EXPECT_TRUE(got.payload.empty());
        } else {
            EXPECT_FALSE(got.ec) << got.ec.message();
            EXPECT_TRUE(got.payload == r.plain);
        }
    }
}

TEST_F(client_connection, writes_frames_sealed_once_keyed)
{
    const std::string ten = "0123456789";
    // Ten bytes of payload and four of length make 14.
    EXPECT_EQ(client->write_frame(ten.data(), ten.size()), 14u);
    std::string wire(14, '\0');
    boost::asio::read(peer, boost::asio::buffer(wire));
    // 0x0a is the length 10; the bytes are compared raw here, without the helper that strips the
    // length.
    EXPECT_EQ(wire, std::string("\x00\x00\x00\x0a", 4) + ten);
    EXPECT_EQ(client->write(ten), 14u);
    EXPECT_EQ(receive_frame(), ten);

    client->set_key(session_key);
    aes_gcm cipher(session_key);
    // Sealing adds 28 bytes: 10 + 28 is the payload of 38 checked below, and the four bytes of
    // length make 42.
    EXPECT_EQ(client->write(ten), 42u);
    const std::string sealed = receive_frame();
    EXPECT_EQ(sealed.size(), 38u);
    EXPECT_EQ(cipher.decrypt(std::string_view(sealed)), ten);

    // Nothing to send: no frame and no callback.
    bool called = false;
    const auto count_callback = [&called](const error_code&, std::size_t) { called = true; };
    const auto view_callback = [&called](const error_code&, std::string_view) { called = true; };
    EXPECT_EQ(client->write(nullptr, 10), 0u);
    EXPECT_EQ(client->write(std::string_view()), 0u);
    EXPECT_TRUE(client->write_read(std::string_view()).empty());
    // These eight calls return without reporting anything. The flag is looked at only at the end
    // of the test, after a real write has completed, so a late callback has had time to show.
    client->async_write(nullptr, 10, count_callback);
    client->async_write(std::string_view(), count_callback);
    client->async_write(std::shared_ptr<std::string>(), count_callback);
    client->async_write(std::make_shared<std::string>(), count_callback);
    client->async_write_read(nullptr, 10, view_callback);
    client->async_write_read(std::string_view(), view_callback);
    client->async_write_read(std::shared_ptr<std::string>(), view_callback);
    client->async_write_read(std::make_shared<std::string>(), view_callback);

    auto promise = std::make_shared<std::promise<write_result>>();
    auto written = promise->get_future();
    client->async_write(std::make_shared<std::string>(ten),
                        [promise](const error_code& ec, std::size_t count) { promise->set_value({ec, count}); });
    EXPECT_EQ(wait(written).count, 42u);
    // This is the next frame the peer reads after the sealed one above, so it also shows that none
    // of the empty calls put a frame on the wire.
    EXPECT_EQ(cipher.decrypt(std::string_view(receive_frame())), ten);
    EXPECT_FALSE(called);
}

TEST_F(client_connection, a_silent_peer_ends_each_wait_at_the_deadline)
{
    // Shorter than the default of five seconds, to keep the test quick.
    client->time_limit = std::chrono::seconds(1);
    auto read = start_client_read(client);
    const read_result got = wait(read);
    EXPECT_TRUE(got.ec);
    EXPECT_TRUE(got.payload.empty());
    drain(client);
    // The deadline does more than end the read: it closes the socket, which is why the client has
    // to open again below.
    EXPECT_FALSE(client->is_open());

    // Connected again, a blocking read meets the same deadline.
    ASSERT_TRUE(client->open("127.0.0.1", acceptor_.local_endpoint().port()));
    // A socket of its own for the new connection, as the fixture's peer still holds the first one.
    tcp::socket second(peer_io);
    acceptor_.accept(second);
    EXPECT_THROW(client->read(), boost::system::system_error);
}

TEST_F(client_connection, a_blocking_call_from_its_own_strand_is_refused_instead_of_waiting_forever)
{
    auto refused = std::make_shared<std::promise<bool>>();
    auto answer = refused->get_future();
    // A blocking call waits for work that needs the strand. Made from a handler on that strand it
    // would hold the strand it is waiting for, so it has to throw instead; the promise carries the
    // outcome back to the test's thread.
    boost::asio::post(client->get_state().strand, [this, refused] {
        try {
            client->read();
            refused->set_value(false);
        } catch (const std::logic_error&) {
            refused->set_value(true);
        }
    });
    EXPECT_TRUE(wait(answer));
}

TEST(client_socket, opens_numeric_addresses_and_names)
{
    event_loop loop;
    boost::asio::io_context peer_io;
    tcp::resolver resolver(peer_io);
    // Depending on the system the name may lead to an IPv4 or an IPv6 address, so the acceptor for
    // that row listens on whichever the resolver gives first.
    const auto localhost = resolver.resolve("localhost", "0").begin()->endpoint().address();
    const std::pair<const char*, boost::asio::ip::address> rows[] = {
        {"127.0.0.1", boost::asio::ip::address_v4::loopback()},
        {"::1", boost::asio::ip::address_v6::loopback()},
        {"localhost", localhost},
    };
    for (const auto& [host, listen] : rows) {
        SCOPED_TRACE(host);
        // Port 0 lets the system pick a free port, which is read back on the next line.
        tcp::acceptor acceptor(peer_io, tcp::endpoint(listen, 0));
        const std::uint16_t port = acceptor.local_endpoint().port();

        auto blocking = std::make_shared<tcp_socket>(loop.io);
        EXPECT_TRUE(blocking->open(host, port));
        tcp::socket first(peer_io);
        ASSERT_TRUE(accept_within(acceptor, first));
        EXPECT_EQ(blocking->address(), listen);

        auto async = std::make_shared<tcp_socket>(loop.io);
        auto promise = std::make_shared<std::promise<error_code>>();
        auto opened = promise->get_future();
        std::string text = host;
        async->async_open(text, port, [promise](const error_code& ec) { promise->set_value(ec); });
        text.assign(text.size(), '?'); // the socket has its own copy
        EXPECT_FALSE(wait(opened));
        tcp::socket second(peer_io);
        ASSERT_TRUE(accept_within(acceptor, second));
        EXPECT_EQ(async->address(), listen);
        EXPECT_EQ(async->port(), port);

        blocking->close();
        async->close();
    }
}

// Counts the deadline's uses, and those off the socket's strand: the timer and the deadline
// are the strand's alone, where the expiry's handler touches them too.
class strand_checked_socket : public tcp_socket
{
public:
    using tcp_socket::tcp_socket;
    // Each override counts first and then calls the base, so the socket behaves as usual while
    // being watched.
    void start_timer() override
    {
        note();
        tcp_socket::start_timer();
    }
    void stop_timer() override
    {
        note();
        tcp_socket::stop_timer();
    }
    // Atomic, as the counts are raised on the loop's thread, or on any other that breaks the rule,
    // and read from the test's.
    std::atomic<int> uses{0};
    std::atomic<int> off_strand{0};

private:
    void note()
    {
        ++uses;
        if (!running_in_strand())
            ++off_strand;
    }
};

// Each asynchronous operation started from a thread that is not the socket's (as a pooled
// gateway connection is taken up on the gateway's loop) starts on the strand.
TEST(client_socket, asynchronous_operations_started_elsewhere_start_on_the_strand)
{
    event_loop loop;
    boost::asio::io_context peer_io;
    tcp::resolver resolver(peer_io);
    tcp::acceptor by_name(peer_io, tcp::endpoint(resolver.resolve("localhost", "0").begin()->endpoint().address(), 0));
    tcp::acceptor by_address(peer_io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    auto client = std::make_shared<strand_checked_socket>(loop.io);
    // Starts an open from the test's thread, waits for its result and only then accepts; the
    // backlog holds the finished connection in between. The caller chooses the form of the open,
    // and the peer's end is returned.
    const auto connected = [&](tcp::acceptor& acceptor, auto&& open) {
        auto promise = std::make_shared<std::promise<error_code>>();
        auto opened = promise->get_future();
        open(acceptor.local_endpoint().port(), [promise](const error_code& ec) { promise->set_value(ec); });
        EXPECT_FALSE(wait(opened));
        tcp::socket peer(peer_io);
        EXPECT_TRUE(accept_within(acceptor, peer));
        return peer;
    };

    // By name (resolved from the strand), then by address.
    tcp::socket first = connected(by_name, [&](std::uint16_t port, auto callback) {
        client->async_open("localhost", port, callback);
    });
    // The same client opens a second time, now by address, and everything below runs over this
    // later connection.
    tcp::socket peer = connected(by_address, [&](std::uint16_t port, auto callback) {
        client->async_open(boost::asio::ip::address_v4::loopback(), port, callback);
    });

    client->set_key(session_key);
    aes_gcm cipher(session_key);
    auto exchanged = std::make_shared<std::promise<read_result>>();
    auto reply = exchanged->get_future();
    client->async_write_read("question", [exchanged](const error_code& ec, std::string_view payload) {
        exchanged->set_value({ec, std::string(payload)});
    });
    // The peer plays the server by hand: it opens the sealed question and then sends a sealed
    // answer, which completes the single write and read call.
    EXPECT_EQ(cipher.decrypt(std::string_view(receive_frame(peer))), "question");
    boost::asio::write(peer, boost::asio::buffer(frame(cipher.encrypt(std::string_view("answer")))));
    EXPECT_EQ(wait(reply).payload, "answer");

    auto read = start_client_read(client);
    boost::asio::write(peer, boost::asio::buffer(frame(cipher.encrypt(std::string_view("more")))));
    EXPECT_EQ(wait(read).payload, "more");

    auto sent = std::make_shared<std::promise<write_result>>();
    auto written = sent->get_future();
    const std::string raw = "raw";
    // Unlike the other writes this one sends the bytes unsealed although a key is set: 3 bytes and
    // the length make 7, and the peer reads them in the clear.
    client->async_write_frame(raw.data(), raw.size(),
                              [sent](const error_code& ec, std::size_t count) { sent->set_value({ec, count}); });
    EXPECT_EQ(wait(written).count, 7u);
    EXPECT_EQ(receive_frame(peer), "raw");

    // Without this the next check would also pass if the overrides had never been called.
    EXPECT_GT(client->uses.load(), 0);
    EXPECT_EQ(client->off_strand.load(), 0);
    client->close();
}

// A timer that will not start: anything but a network step that fails as a call starts.
class unstartable_socket : public tcp_socket
{
public:
    using tcp_socket::tcp_socket;
    // Throws only once the flag is set, so the connect that comes first can still start its timer.
    void start_timer() override
    {
        if (broken)
            throw std::runtime_error("the deadline would not start");
        tcp_socket::start_timer();
    }
    // Set by the test's thread while the socket may read it on another.
    std::atomic<bool> broken{false};
};

// A blocking call's failure is thrown on the caller's thread: a network step's as
// boost::system::system_error with its code, its text led by the step's name; anything else
// thrown as the call started as tav::exception with its text.
TEST(client_socket, a_blocking_call_throws_what_failed_on_the_callers_thread)
{
    event_loop loop;
    boost::asio::io_context peer_io;
    const auto loopback = boost::asio::ip::address_v4::loopback();
    tcp::acceptor acceptor(peer_io, tcp::endpoint(loopback, 0));
    const tcp::endpoint listening = acceptor.local_endpoint();
    // Bound and held but not listening: a connect to it is refused, and no other program can
    // take the port meanwhile.
    tcp::socket unheard(peer_io);
    unheard.open(tcp::v4());
    unheard.bind(tcp::endpoint(loopback, 0));
    const tcp::endpoint refusing = unheard.local_endpoint();

    // Gives each row a fresh client and its accepted peer, so that one row's broken connection
    // cannot affect the next.
    const auto connected = [&](tcp::socket& peer) {
        auto client = std::make_shared<tcp_socket>(loop.io);
        client->connect(listening);
        EXPECT_TRUE(accept_within(acceptor, peer));
        return client;
    };
    const struct
    {
        const char* name;
        // Sets the failure up and makes the blocking call that meets it.
        std::function<void()> fail;
        const char* step;
        error_code code;
    } rows[] = {
        {"a refused connect", [&] { std::make_shared<tcp_socket>(loop.io)->connect(refusing); }, "connect",
         boost::asio::error::connection_refused},
        {"a read the peer ended",
         [&] {
             tcp::socket peer(peer_io);
             const auto client = connected(peer);
             // An ordinary close ends the stream in good order, which the reading side sees as the
             // end of file.
             peer.close();
             client->read();
         },
         "read", boost::asio::error::eof},
        {"a read the peer reset",
         [&] {
             tcp::socket peer(peer_io);
             const auto client = connected(peer);
             // Lingering for zero seconds makes the close send a reset instead of an orderly end,
             // which is what separates this row from the one before.
             peer.set_option(boost::asio::socket_base::linger(true, 0));
             peer.close();
             client->read();
         },
         "read", boost::asio::error::connection_reset},
        {"a write once closed",
         [&] {
             tcp::socket peer(peer_io);
             const auto client = connected(peer);
             // There is no drain here: the write that follows must meet the closed socket even so.
             client->close();
             client->write_frame("x", 1);
         },
         "write", boost::asio::error::bad_descriptor},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.fail();
            ADD_FAILURE() << "nothing thrown";
        } catch (const boost::system::system_error& e) {
            EXPECT_EQ(e.code(), row.code) << e.code().message();
            // The two extra characters are the colon and the space, so for the step read the first
            // six characters must be the name followed by both.
            EXPECT_EQ(std::string_view(e.what()).substr(0, std::strlen(row.step) + 2), std::string(row.step) + ": ")
                << e.what();
        }
    }

    tcp::socket peer(peer_io);
    auto client = std::make_shared<unstartable_socket>(loop.io);
    client->connect(listening);
    ASSERT_TRUE(accept_within(acceptor, peer));
    // Set only after the connection stands, so the failure comes from the read's own timer and not
    // from the connect.
    client->broken = true;
    try {
        client->read();
        ADD_FAILURE() << "nothing thrown";
    } catch (const exception& e) {
        EXPECT_STREQ(e.what(), "the deadline would not start");
    }
}

TEST(client_socket, needs_a_shared_owner_and_takes_the_event_loop_of_its_entity)
{
    boost::asio::io_context io;
    // Lives on the stack with no shared pointer owning it. The operations need such an owner to
    // keep the socket alive while they run, so each call below throws at once.
    tcp_socket bare(io);
    EXPECT_THROW(bare.read(), std::bad_weak_ptr);
    EXPECT_THROW(bare.async_read([](const error_code&, std::string_view) {}), std::bad_weak_ptr);
    EXPECT_THROW(bare.async_write_read("x", [](const error_code&, std::string_view) {}), std::bad_weak_ptr);
    EXPECT_THROW(bare.close(), std::bad_weak_ptr);

    auto owner = std::make_shared<shared_entity>();
    // The entity has no context component yet and so no event loop to give. The braces matter:
    // with parentheses the statement would declare a new variable named owner.
    EXPECT_THROW(tcp_socket{owner}, exception);
    auto context = owner->add<context_component>();
    auto made = std::make_shared<tcp_socket>(owner);
    // Compared by address: the socket must run on the very loop of the entity's component, not on
    // one of its own.
    EXPECT_EQ(&made->get_state().executor.context(), &context->get_io_context());
    EXPECT_EQ(made->time_limit, std::chrono::seconds(5));
    EXPECT_FALSE(made->has_key());
}

} // namespace
} // namespace tav::test
