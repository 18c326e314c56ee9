/*
 * Checks the view that holds incoming datagrams and the session that ties a user, a key, a session
 * id and a TCP connection together. The view keeps bytes only when their count is plausible and
 * reads the session id from the first four. A session is valid once both its id and its connection
 * are set; clearing it, or dropping its last owner, closes the connection, which the tests observe
 * through the loopback socket.
 */
#include "loopback.h"

#include "core/shared_entity.h"
#include "net/socket_session.h"
#include "net/udp_packet_view.h"

namespace tav::test {
namespace {

TEST(udp_packet_view, holds_only_plausible_datagrams)
{
    std::string bytes(1473, '\0');
    // The bytes count up from 1, so the first four are 1, 2, 3 and 4, the session id expected
    // further down.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i + 1);
    struct row
    {
        std::size_t size;
        bool held;
    };
    // Each limit is met from both sides: 32 and 1472 are held, 31 and 1473 are refused.
    for (row r : {row{0, false}, row{31, false}, row{32, true}, row{1472, true}, row{1473, false}}) {
        SCOPED_TRACE(r.size);
        udp_packet_view view(r.size, bytes.data());
        EXPECT_EQ(view.valid(), r.held);
        EXPECT_EQ(view.empty(), !r.held);
        EXPECT_EQ(view.size(), r.held ? r.size : 0);
        EXPECT_EQ(udp_packet_view(bytes.data(), r.size).valid(), r.held);
    }
    EXPECT_TRUE(udp_packet_view(nullptr, 100).empty());
    EXPECT_TRUE(udp_packet_view().session_id().empty());

    udp_packet_view view(bytes.data(), 100);
    EXPECT_EQ(view.session_id(), std::string("\x01\x02\x03\x04"));
    EXPECT_EQ(view.data().data(), bytes.data());
    view.assign(bytes.data(), 20); // refused: the datagram held before stays
    EXPECT_EQ(view.size(), 100u);
    view.clear();
    EXPECT_TRUE(view.empty());
    EXPECT_TRUE(view.data().empty());
}

using session_record = loopback;

TEST_F(session_record, valid_once_id_and_connection_are_set_and_clear_closes)
{
    auto user = std::make_shared<shared_entity>();
    const std::string secret(32, '\x17');
    auto session = std::make_shared<socket_session>(user, secret.size(), secret.data());
    EXPECT_TRUE(session->has_key());
    EXPECT_FALSE(session->activity_timer().empty());
    EXPECT_FALSE(session->valid());
    session->connection = socket;
    EXPECT_FALSE(session->valid());
    session->set_session_id(std::string("\x01\x02\x03\x04", 4));
    EXPECT_TRUE(session->valid());

    // The key opens what the client seals (the header form of the datagrams).
    aes_gcm client_key(secret);
    const std::string datagram = client_key.encrypt_with_header(std::string_view("voice"), session->session_id);
    // The 4 is the length of the session id, which stands unsealed before the sealed bytes as
    // their header.
    EXPECT_EQ(session->cipher.decrypt_with_header(std::string_view(datagram), 4), "voice");

    session->clear();
    EXPECT_FALSE(session->valid());
    EXPECT_FALSE(session->has_key());
    EXPECT_TRUE(session->session_id.empty());
    EXPECT_FALSE(session->session_entity);
    EXPECT_TRUE(session->activity_timer().empty());
    EXPECT_FALSE(session->connection);
    // The close ran on the connection's strand: a function posted after it sees it done.
    auto closed = std::make_shared<std::promise<bool>>();
    auto future = closed->get_future();
    socket->post([s = socket, closed] { closed->set_value(s->is_open()); });
    EXPECT_FALSE(wait(future));
}

TEST_F(session_record, the_last_owner_closes_the_connection)
{
    socket->time_limit = std::chrono::nanoseconds::zero();
    auto read = start_read(socket);
    {
        // This pointer is the session's only owner, so the end of the block destroys the session
        // while the read started above is still waiting.
        auto session = std::make_shared<socket_session>(std::string_view("\x09\x08\x07\x06", 4));
        session->connection = socket;
        session->update();
    }
    const error_code ec = wait(read).ec;
    // Which of the two the read reports depends on whether it is cancelled or sees the connection
    // end first.
    EXPECT_TRUE(ec == boost::asio::error::operation_aborted || ec == boost::asio::error::eof) << ec;
    EXPECT_FALSE(socket->is_open());
}

} // namespace
} // namespace tav::test
