/*
 * Drives a pqc_socket from the test thread while an event loop completes its operations, and
 * checks what arrives at a plain TCP client at the far end. The start helpers turn a callback into
 * a future, so a test starts an operation, moves bytes on the client side and then waits for the
 * result. Frames are a 4-byte length header plus payload, clear until set_key is called and sealed
 * with AES-GCM afterwards, which adds 28 bytes. The later tests vary time_limit to tell a deadline
 * from a cancel, a close or a peer that left, and check who keeps the connection alive meanwhile.
 */
#include "loopback.h"

#include "core/context_component.h"
#include "core/exception.h"
#include "core/shared_entity.h"
#include "crypto/aes_gcm.h"
#include "crypto/random.h"
#include "net/socket_error_exception.h"
#include "net/socket_error_packet.h"

#include <boost/asio/error.hpp>

namespace tav::test {
namespace {

// Given both to the socket and to a separate aes_gcm in the tests, so either side can open what
// the other sealed.
const std::string session_key(32, '\x42');

// Starts a member operation and gives its result as a future. The callback owns the socket, so the
// connection outlives a caller that drops its pointer, and it shares the promise, because a
// promise is move-only and a callback may have to be copyable. An operation must call back once: a
// second call would throw from set_value, and a callback destroyed uncalled leaves the future with
// a broken_promise error.
std::future<error_code> start(const std::shared_ptr<pqc_socket>& socket,
                              void (pqc_socket::*operation)(async_socket::error_callback))
{
    auto promise = std::make_shared<std::promise<error_code>>();
    auto future = promise->get_future();
    ((*socket).*operation)([socket, promise](const error_code& ec) { promise->set_value(ec); });
    return future;
}

std::future<error_code> start_accept(const std::shared_ptr<pqc_socket>& socket)
{
    // The parameter type of start selects the form that takes a callback, and the pointer to the
    // base-class member converts implicitly to one of pqc_socket.
    return start(socket, &tcp_async_socket::accept);
}

std::future<error_code> start_close(const std::shared_ptr<pqc_socket>& socket)
{
    return start(socket, &tcp_async_socket::close);
}

std::future<error_code> start_cancel(const std::shared_ptr<pqc_socket>& socket)
{
    return start(socket, &tcp_async_socket::cancel);
}

TEST(pqc_socket, a_new_connection_is_closed_and_empty)
{
    boost::asio::io_context io;
    auto socket = std::make_shared<pqc_socket>(io);
    EXPECT_FALSE(socket->is_open());
    EXPECT_TRUE(socket->is_closed());
    EXPECT_EQ(socket->address().to_string(), "0.0.0.0");
    EXPECT_EQ(socket->port(), 0);
    EXPECT_FALSE(socket->has_key());
    EXPECT_TRUE(socket->session_id.empty());
    EXPECT_TRUE(socket->peer_hash.empty());
    // Five seconds is the default limit, which later tests shorten, or set to zero to have no
    // deadline.
    EXPECT_EQ(socket->time_limit, std::chrono::nanoseconds(5'000'000'000));

    error_code accepted;
    // Capturing a local by reference works here because the loop runs on this thread and returns
    // before the local goes away.
    socket->accept([&](const error_code& ec) { accepted = ec; });
    // Returns once no work is left, so the callback has run by the next line. Without a connected
    // descriptor accept reports bad_descriptor through it and does not throw.
    io.run();
    EXPECT_EQ(accepted, boost::asio::error::bad_descriptor);
}

TEST(pqc_socket, made_from_an_entity_it_uses_the_event_loop_above_it)
{
    auto root = std::make_shared<shared_entity>();
    auto context = root->add<context_component>();
    // The context belongs to the parent, not to this entity, so the constructor has to search
    // upwards to find it.
    auto user = std::make_shared<shared_entity>(root);
    auto socket = std::make_shared<pqc_socket>(user);
    // Compares addresses: it must be the very same io_context, since handlers queued on another
    // one would not run with this loop.
    EXPECT_EQ(&socket->get_state().executor.context(), &context->get_io_context());
    // An entity with no context above it gives the socket no event loop, so construction itself
    // fails.
    EXPECT_THROW(pqc_socket(std::make_shared<shared_entity>()), exception);
}

TEST(pqc_socket, start_timer_needs_a_shared_owner)
{
    boost::asio::io_context io;
    // Deliberately on the stack: no shared_ptr owns it, so taking a shared reference to itself
    // throws. Asynchronous work needs that reference to keep the connection alive until its
    // handler runs.
    pqc_socket socket(io);
    EXPECT_THROW(socket.start_timer(), std::bad_weak_ptr);
    EXPECT_THROW(socket.accept(), std::bad_weak_ptr);
}

using server_connection = loopback;

TEST_F(server_connection, accept_records_the_peer_until_close)
{
    auto accepted = start_accept(socket);
    // An error_code tests true when it holds an error, so a false result means success here and in
    // the checks below.
    ASSERT_FALSE(wait(accepted));
    // The server's remote end is the client's local end, so both address and port must agree.
    EXPECT_EQ(socket->address(), client.local_endpoint().address());
    EXPECT_EQ(socket->port(), client.local_endpoint().port());

    auto closed = start_close(socket);
    EXPECT_FALSE(wait(closed));
    EXPECT_FALSE(socket->is_open());
    EXPECT_EQ(socket->address().to_string(), "0.0.0.0");
    EXPECT_EQ(socket->port(), 0);
    // Closing twice is reported, not ignored: the second close has no descriptor left and says so
    // through its callback.
    auto again = start_close(socket);
    EXPECT_EQ(wait(again), boost::asio::error::bad_descriptor);
}

TEST_F(server_connection, reads_frames_as_received_before_the_key)
{
    const std::string first = random_bytes(40);
    const std::string second = "second";
    send(frame(first) + frame(second)); // one segment, two frames
    auto one = start_read(socket);
    auto got = wait(one);
    EXPECT_FALSE(got.ec);
    EXPECT_EQ(got.payload, first);
    // The first read has to stop after 4 + 40 = 44 bytes. Taking more would swallow the header of
    // the second frame, and this read would then lose its place in the stream.
    auto two = start_read(socket);
    got = wait(two);
    EXPECT_FALSE(got.ec);
    EXPECT_EQ(got.payload, second);
}

TEST_F(server_connection, frame_lengths_are_checked_before_the_payload)
{
    struct row
    {
        const char* name;
        bool keyed;
        std::uint32_t length;
        bool accepted;
    };
    // Before the key nothing larger than a handshake response is taken; after it, frames up
    // to 1 MiB (a sealed message of 1,048,548 bytes).
    const row rows[] = {
        {"zero", false, 0, false},
        {"zero keyed", true, 0, false},
        {"largest handshake", false, 13028, true},
        {"over the handshake limit", false, 13029, false},
        {"limit keyed", true, 1'048'576, true},
        {"over the limit keyed", true, 1'048'577, false},
    };
    aes_gcm cipher(session_key);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // An empty view takes the key away again, so clear and keyed rows can alternate on the
        // same connection.
        socket->set_key(r.keyed ? std::string_view(session_key) : std::string_view());
        std::string payload;
        std::string plain;
        if (r.accepted) {
            // Sealing adds 28 bytes, so the plain text is made that much shorter to hit the wanted
            // frame length: 1,048,576 - 28 = 1,048,548.
            plain = random_bytes(r.keyed ? r.length - 28 : r.length);
            payload = r.keyed ? cipher.encrypt(plain) : plain;
            ASSERT_EQ(payload.size(), r.length);
        }
        // A refused header is followed by a good frame: only the 4 header bytes were taken.
        send(tcp_message_header::to_string(r.length) + payload);
        auto read = start_read(socket);
        auto got = wait(read);
        if (r.accepted) {
            EXPECT_FALSE(got.ec) << got.ec.message();
            // Compared inside EXPECT_TRUE so that a mismatch does not print up to a megabyte of
            // random bytes.
            EXPECT_TRUE(got.payload == plain);
            continue;
        }
        // No payload was sent for this header, so the result has to come from the length alone. A
        // read that waited for the payload first would run into its deadline and report
        // operation_aborted instead.
        EXPECT_EQ(got.ec, socket_error::invalid_data);
        EXPECT_TRUE(got.payload.empty());
        // Has to match the mode of the row, since a keyed socket would refuse the clear text. Its
        // arrival proves that the stream is still aligned on a frame boundary and that the refusal
        // did not close the connection.
        const std::string next = r.keyed ? cipher.encrypt(std::string_view("next")) : "next";
        send(frame(next));
        auto after = start_read(socket);
        got = wait(after);
        EXPECT_FALSE(got.ec);
        EXPECT_EQ(got.payload, "next");
    }
}

TEST_F(server_connection, keyed_reads_open_sealed_frames_and_refuse_clear_ones)
{
    socket->set_key(session_key);
    aes_gcm cipher(session_key);
    struct row
    {
        const char* name;
        std::string payload;
        error_code ec;
        std::string plain;
    };
    // The sealed text is 7 + 28 = 35 bytes, so index 20 lies inside it. One changed bit keeps the
    // length valid but breaks the authentication, which is reported as socket_error::exception,
    // unlike the invalid_decryption given for frames too short to be sealed.
    std::string forged = cipher.encrypt(std::string_view("request"));
    forged[20] ^= 0x01;
    const row rows[] = {
        {"sealed", cipher.encrypt(std::string_view("a request")), {}, "a request"},
        // Under 28 bytes nothing was sealed: an error packet or a forged clear request.
        {"clear request", "\x82\x01\x02", socket_error::invalid_decryption, ""},
        {"error packet", make_socket_error_packet(socket_error::invalid_access), socket_error::invalid_decryption,
         ""},
        {"27 bytes", std::string(27, 'x'), socket_error::invalid_decryption, ""},
        {"flipped bit", forged, socket_error::exception, ""},
        {"wrong key", aes_gcm(std::string(32, 'w')).encrypt(std::string_view("request")), socket_error::exception,
         ""},
    };
    // The rows share one connection, so a refused frame must still be consumed whole; leftover
    // bytes would be taken for the header of the next row.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        send(frame(r.payload));
        auto read = start_read(socket);
        auto got = wait(read);
        EXPECT_EQ(got.ec, r.ec);
        // On failure the callback gets an empty payload, so no unauthenticated text reaches the
        // caller.
        EXPECT_EQ(got.payload, r.plain);
    }
}

TEST_F(server_connection, writes_sealed_messages_and_clear_error_packets)
{
    const auto message = std::make_shared<std::string>(random_bytes(100));
    auto plain = start_write(socket, message);
    // The count covers the header as well: 4 + 100 = 104.
    EXPECT_EQ(wait(plain).count, 104u);
    EXPECT_EQ(receive_frame(), *message);

    socket->set_key(session_key);
    auto sealed = start_write(socket, message);
    auto result = wait(sealed);
    EXPECT_FALSE(result.ec);
    // 4 header bytes, 100 of message and 28 of sealing overhead.
    EXPECT_EQ(result.count, 132u);
    const std::string payload = receive_frame();
    ASSERT_EQ(payload.size(), 128u);
    EXPECT_EQ(aes_gcm(session_key).decrypt(std::string_view(payload)), *message);

    for (auto code : {socket_error::invalid_size, socket_error::invalid_access, socket_error::none}) {
        auto promise = std::make_shared<std::promise<write_result>>();
        auto future = promise->get_future();
        // The key is still set, yet the code is written as a clear packet, which the decoding
        // below relies on. Dispatching puts the call on the socket's strand.
        socket->dispatch([s = socket, promise, code] {
            s->write(code, [s, promise](const error_code& ec, std::size_t count) { promise->set_value({ec, count}); });
        });
        result = wait(future);
        EXPECT_FALSE(result.ec);
        EXPECT_GE(result.count, 5u);
        // Less the 4 header bytes this leaves a packet of 1 to 27 bytes. Staying below 28 is what
        // lets a keyed receiver tell it from a sealed message by size; a longer packet would be
        // taken for a sealed one.
        EXPECT_LE(result.count, 31u);
        const std::string packet = receive_frame();
        EXPECT_EQ(packet.size() + 4, result.count);
        EXPECT_EQ(decode_socket_error_packet(packet.data(), packet.size()), static_cast<int>(code));
    }

    // Nothing to seal: refused, nothing sent.
    auto empty = start_write(socket, std::make_shared<std::string>());
    result = wait(empty);
    EXPECT_EQ(result.ec, socket_error::invalid_encryption);
    EXPECT_EQ(result.count, 0u);

    // An empty pointer: no write and no callback.
    bool called = false;
    socket->write(std::shared_ptr<std::string>(), [&](const error_code&, std::size_t) { called = true; });
    auto flushed = std::make_shared<std::promise<void>>();
    auto flushed_future = flushed->get_future();
    // Queued after the write, so it runs behind whatever the write put on the strand before it.
    // Once it signals, a callback queued that way would already have set the flag.
    socket->post([flushed] { flushed->set_value(); });
    flushed_future.wait();
    EXPECT_FALSE(called);
}

TEST_F(server_connection, one_write_in_flight)
{
    socket->set_key(session_key);
    const auto first_message = std::make_shared<std::string>(random_bytes(65'536));
    const auto second_message = std::make_shared<std::string>("second");
    std::future<write_result> first;
    std::future<write_result> second;
    std::future<read_result> read;
    // Waited for below so that the three futures are assigned before the test thread reads them.
    // The lambda holds its own copy of the pointer, which keeps the promise alive until set_value
    // has returned.
    auto started = std::make_shared<std::promise<void>>();
    auto started_future = started->get_future();
    // From one strand function: the first write's completion cannot run before the others
    // are asked for, so they meet it in flight.
    socket->dispatch([&, started] {
        first = start_write(socket, first_message);
        second = start_write(socket, second_message);
        read = start_read(socket);
        started->set_value();
    });
    started_future.wait();
    auto refused = wait(second);
    EXPECT_EQ(refused.ec, boost::asio::error::already_started);
    EXPECT_EQ(refused.count, 0u);
    // A write in flight blocks a read too, so callers must run the two in turn; write_read does
    // that for a request and its reply.
    EXPECT_EQ(wait(read).ec, boost::asio::error::already_started);

    // The first message arrives whole, and nothing after it.
    const std::string payload = receive_frame();
    EXPECT_EQ(aes_gcm(session_key).decrypt(std::string_view(payload)), *first_message);
    auto done = wait(first);
    EXPECT_FALSE(done.ec);
    // 65,536 + 28 + 4 = 65,568 bytes.
    EXPECT_EQ(done.count, first_message->size() + 32);
    // Checked after the first write has completed and its frame was taken, so bytes of the refused
    // message would show up here.
    EXPECT_EQ(client.available(), 0u);
}

TEST_F(server_connection, write_read_hands_an_error_packet_reply_over)
{
    socket->set_key(session_key);
    auto promise = std::make_shared<std::promise<read_result>>();
    auto future = promise->get_future();
    const auto request = std::make_shared<std::string>("handshake");
    socket->write_read(request, [s = socket, promise](const error_code& ec, std::string_view reply) {
        // The reply is a view, so it is copied into a string before the callback returns.
        promise->set_value({ec, std::string(reply)});
    });
    EXPECT_EQ(aes_gcm(session_key).decrypt(std::string_view(receive_frame())), "handshake");
    const std::string packet = make_socket_error_packet(socket_error::invalid_signature);
    send(frame(packet));
    auto got = wait(future);
    // A keyed read refuses such a clear packet with invalid_decryption. write_read instead passes
    // it on without an error, so its caller has to check whether the reply is an error packet
    // before treating it as an answer.
    EXPECT_FALSE(got.ec);
    EXPECT_EQ(got.payload, packet);
    EXPECT_EQ(socket_error_exception(got.payload.data(), got.payload.size()).get(), 14);
}

TEST_F(server_connection, a_stalled_read_times_out)
{
    socket->time_limit = std::chrono::nanoseconds(50'000'000); // 50 ms a step
    // The header promises 100 bytes and 15 follow, so the header step succeeds and the payload
    // step is the one that stalls.
    send(tcp_message_header::to_string(100) + "only part of it");
    auto read = start_read(socket);
    auto got = wait(read);
    EXPECT_EQ(got.ec, boost::asio::error::operation_aborted);
    EXPECT_TRUE(got.payload.empty());
    // The deadline aborts the operation and withholds the partial payload, but leaves it to the
    // owner to close the connection.
    EXPECT_TRUE(socket->is_open());
}

TEST_F(server_connection, each_step_has_its_whole_limit_after_quick_ones)
{
    // The quick steps of the first read leave a wait on the timer that expires 100 ms after
    // they began; the step that stalls later must still get its own 100 ms, not the rest.
    socket->time_limit = std::chrono::nanoseconds(100'000'000);
    send(tcp_message_header::to_string(3) + "abc");
    auto first = start_read(socket);
    EXPECT_EQ(wait(first).payload, "abc");
    // Leaves about 40 ms of the old wait. If it still counted, the second read would end after
    // roughly that time and fail the lower bound below.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    send(tcp_message_header::to_string(100) + "only part of it");
    // Taken before the read begins, so the measured time cannot come out shorter than the stalled
    // step itself.
    const auto started = std::chrono::steady_clock::now();
    auto read = start_read(socket);
    EXPECT_EQ(wait(read).ec, boost::asio::error::operation_aborted);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
}

TEST_F(server_connection, a_deadline_wait_does_not_keep_a_dropped_connection)
{
    // After a read with the default 5 s limit a wait is still pending on the timer; the
    // connection is freed as soon as its owners let go all the same.
    send(tcp_message_header::to_string(3) + "abc");
    auto read = start_read(socket);
    EXPECT_EQ(wait(read).payload, "abc");
    std::weak_ptr<pqc_socket> weak = socket;
    // Drops the fixture's own pointer; from here only the socket's internals and unfinished
    // callbacks could keep it alive. The loop below gives up after about 100 x 10 ms = 1 s, well
    // before the 5 s wait expires, so a timer handler that owned the connection would make the
    // test fail.
    socket.reset();
    // The read's callback lets go of its copy once it has returned.
    for (int i = 0; i < 100 && !weak.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(weak.expired());
}

TEST_F(server_connection, a_write_to_a_peer_that_stops_reading_times_out)
{
    socket->time_limit = std::chrono::nanoseconds(50'000'000);
    // Far more than the loopback's socket buffers take in.
    const auto message = std::make_shared<std::string>(64 << 20, 'm');
    auto write = start_write(socket, message);
    auto result = wait(write);
    EXPECT_EQ(result.ec, boost::asio::error::operation_aborted);
    // Some bytes may have left before the deadline, so the count is not necessarily zero, but it
    // must not claim the whole message.
    EXPECT_LT(result.count, message->size());
}

TEST_F(server_connection, cancel_aborts_a_read_and_the_next_read_works)
{
    // With no deadline, the abort below can come only from the cancel.
    socket->time_limit = std::chrono::nanoseconds::zero();
    auto read = start_read(socket);
    // Must follow the read: a cancel with nothing pending would abort nothing, and the read,
    // having no deadline, would then wait on for a peer that sends nothing.
    auto cancelled = start_cancel(socket);
    EXPECT_FALSE(wait(cancelled));
    auto got = wait(read);
    EXPECT_EQ(got.ec, boost::asio::error::operation_aborted);
    EXPECT_TRUE(socket->is_open());

    send(frame("after"));
    auto next = start_read(socket);
    got = wait(next);
    EXPECT_FALSE(got.ec);
    EXPECT_EQ(got.payload, "after");
}

TEST_F(server_connection, close_aborts_pending_reads_and_frees_the_connection)
{
    socket->time_limit = std::chrono::nanoseconds::zero();
    auto read = start_read(socket);
    // The argument-less close holds the connection itself until it has run.
    socket->close();
    auto got = wait(read);
    // The shutdown before the close may let the read see the end of the stream first.
    EXPECT_TRUE(got.ec == boost::asio::error::operation_aborted || got.ec == boost::asio::error::eof) << got.ec;
    EXPECT_FALSE(socket->is_open());
    // A write after the close fails through its callback.
    auto late = start_write(socket, std::make_shared<std::string>("late"));
    EXPECT_EQ(wait(late).ec, boost::asio::error::bad_descriptor);
    auto cancelled = start_cancel(socket);
    EXPECT_EQ(wait(cancelled), boost::asio::error::bad_descriptor);
}

TEST_F(server_connection, peer_gone_ends_a_read_with_end_of_file)
{
    // The explicit size is needed because a literal of zero bytes would otherwise make an empty
    // string. Two bytes are half a header, so the stream ends in the middle of one and the read
    // must report that, not a length.
    send(std::string("\x00\x00", 2));
    client.close();
    auto read = start_read(socket);
    auto got = wait(read);
    EXPECT_EQ(got.ec, boost::asio::error::eof);
    EXPECT_TRUE(got.payload.empty());
}

TEST_F(server_connection, dropped_while_reading_it_lives_until_the_read_ends)
{
    // The owner lets go while a read is pending: the callback keeps it alive, and the end
    // of the read (here the peer's close) frees it without touching freed memory.
    socket->time_limit = std::chrono::nanoseconds::zero();
    std::weak_ptr<pqc_socket> weak = socket;
    auto read = start_read(socket);
    socket.reset();
    // The client has sent nothing, so the read is still pending and its callback must be the owner
    // that remains.
    EXPECT_FALSE(weak.expired());
    client.close();
    auto got = wait(read);
    EXPECT_EQ(got.ec, boost::asio::error::eof);
}

TEST_F(server_connection, restart_timer_aborts_at_once_and_calls_back_later)
{
    socket->time_limit = std::chrono::nanoseconds::zero();
    auto read = start_read(socket);
    // Restarting the timer takes it over from the pending read, which is aborted straight away and
    // not after the second given here.
    socket->restart_timer(std::chrono::nanoseconds(1'000'000'000), [] {});
    EXPECT_EQ(wait(read).ec, boost::asio::error::operation_aborted);
    EXPECT_TRUE(socket->is_open());

    // With nothing else going on (the aborted read's end stops the timer too), the function
    // runs once the duration is over.
    auto fired = std::make_shared<std::promise<void>>();
    auto fired_future = fired->get_future();
    socket->restart_timer(std::chrono::nanoseconds(1'000'000), [fired] { fired->set_value(); });
    // The bounded wait turns a function that is not called into a failure instead of a hang.
    EXPECT_EQ(fired_future.wait_for(patience), std::future_status::ready);
}

TEST_F(server_connection, dispatch_runs_inline_on_the_strand_and_post_never_does)
{
    auto order = std::make_shared<std::vector<std::string>>();
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    // This outer function occupies the strand until it returns. The inner dispatch therefore runs
    // on the spot, while the posted and deferred functions wait, giving dispatched, returned,
    // posted, deferred.
    socket->post([s = socket, order, done] {
        EXPECT_TRUE(s->running_in_strand());
        s->dispatch([order] { order->push_back("dispatched"); });
        s->post([order] { order->push_back("posted"); });
        // The last one queued signals, so that nothing touches the list while it is read.
        s->defer([order, done] {
            order->push_back("deferred");
            done->set_value();
        });
        order->push_back("returned");
    });
    // Besides waiting, this makes the strand's writes to the list visible to this thread before it
    // reads them.
    future.wait();
    EXPECT_FALSE(socket->running_in_strand());
    ASSERT_EQ(order->size(), 4u);
    EXPECT_EQ((*order)[0], "dispatched");
    EXPECT_EQ((*order)[1], "returned");
    EXPECT_EQ((*order)[2], "posted");
    EXPECT_EQ((*order)[3], "deferred");
}

// The counterpart of start for open, which also takes a host and a port and so does not fit that
// helper's member pointer. The callback owns the socket and the promise in the same way.
std::future<error_code> start_open(const std::shared_ptr<pqc_socket>& socket, const std::string& host,
                                   std::uint16_t port)
{
    auto promise = std::make_shared<std::promise<error_code>>();
    auto future = promise->get_future();
    socket->open(host, port, [socket, promise](const error_code& ec) { promise->set_value(ec); });
    return future;
}

TEST(pqc_socket, open_connects_by_address_or_name)
{
    event_loop loop;
    // Each listens where its host leads first: "localhost" may name ::1 alone.
    const std::pair<const char*, boost::asio::ip::address> rows[] = {
        {"127.0.0.1", boost::asio::ip::address_v4::loopback()},
        {"localhost", tcp::resolver(loop.io).resolve("localhost", "0").begin()->endpoint().address()},
    };
    std::uint16_t port = 0; // the last one listened on at 127.0.0.1
    for (const auto& [host, listen] : rows) {
        SCOPED_TRACE(host);
        // Port 0 lets the system pick a free one, which is then read back for the client to
        // connect to.
        tcp::acceptor acceptor(loop.io, tcp::endpoint(listen, 0));
        const std::uint16_t listened = acceptor.local_endpoint().port();
        if (listen == boost::asio::ip::address_v4::loopback())
            port = listened;
        auto socket = std::make_shared<pqc_socket>(loop.io);
        auto opened = start_open(socket, host, listened);
        // The connection can complete before anyone accepts it, because the listening socket
        // queues it. That is why waiting here, ahead of accept_within, does not block.
        EXPECT_FALSE(wait(opened));
        tcp::socket peer(loop.io);
        ASSERT_TRUE(accept_within(acceptor, peer));
        EXPECT_TRUE(socket->is_open());
        EXPECT_EQ(socket->address(), listen);
        EXPECT_EQ(socket->port(), listened);
        auto closed = start(socket, &tcp_async_socket::close);
        EXPECT_FALSE(wait(closed));
    }

    // Nobody listens: the attempted endpoint stays recorded.
    auto socket = std::make_shared<pqc_socket>(loop.io);
    // The acceptor on this port went out of scope with its loop pass, so the system refuses the
    // connection.
    auto refused = start_open(socket, "127.0.0.1", port);
    EXPECT_EQ(wait(refused), boost::asio::error::connection_refused);
    EXPECT_EQ(socket->port(), port);

    auto promise = std::make_shared<std::promise<error_code>>();
    auto future = promise->get_future();
    // With no endpoints to try, open reports not_found through the callback, and the port recorded
    // for an earlier attempt does not carry over: a fresh or emptied record reads 0.
    socket->open(tcp::resolver::results_type(), [socket, promise](const error_code& ec) { promise->set_value(ec); });
    EXPECT_EQ(wait(future), boost::asio::error::not_found);
    EXPECT_EQ(socket->port(), 0);
}

} // namespace
} // namespace tav::test
