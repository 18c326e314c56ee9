// The datagram side of the server end to end in one process: sealed pings and their sealed
// replies, the refusals of the receive path, notifications delivered over UDP and collected
// again over TCP, and the sweep dropping what went silent.
#include "command/command_frame.h"
#include "command/udp_fixture.h"
#include "core/clock.h"
#include "core/eventually.h"
#include "core/file_util.h"
#include "core/global_entity.h"
#include "core/hex.h"
#include "core/paths_component.h"
#include "core/strand_component.h"
#include "core/time_component.h"
#include "crypto/aes_gcm_component.h"
#include "crypto/base58.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_read.h"
#include "message/data_response.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/room/room_fieldless_messages.h"
#include "message/user/user_edit_request.h"
#include "message/user/user_fieldless_messages.h"
#include "net/socket_session.h"
#include "server/data_notify_list_component.h"
#include "server/device_map_component.h"
#include "server/device_multimap_component.h"
#include "server/find_room_entity.h"
#include "server/notify.h"
#include "server/room_map_component.h"
#include "server/room_voip_session.h"
#include "server/room_voip_session_map_component.h"
#include "server/server_udp_machine_component.h"
#include "server/socket_session_map_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_component.h"

#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>

#include <poll.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tav {
namespace {

TEST_F(udp_fixture, sealed_ping_and_the_refusals)
{
    start_server();
    test_client c;
    c.connect(port);
    ASSERT_EQ(c.handshake(), 0);
    udp_peer peer(udp_port);
    const std::string from = "from [::ffff:127.0.0.1]:";

    std::shared_ptr<server_ping_response> response;
    ASSERT_NO_FATAL_FAILURE(udp_ping_first(c, peer, {}, 1, &response));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, data_status::none);
    EXPECT_EQ(response->id, 1u);

    // Outside 32 to 1,472 bytes: dropped unseen; the datagram after them is still served, and
    // one of exactly 1,472 bytes is (the bytes after a frame's body are not read).
    peer.send(std::string(31, '\x5a'));
    peer.send(std::string(1473, '\x5a'));
    std::string full = ping_frame();
    full.resize(1472 - 32, '\xc0');
    const std::string largest = seal(c, full);
    ASSERT_EQ(largest.size(), 1472u);
    peer.send(largest);
    ASSERT_NO_FATAL_FAILURE(answered_first(c, peer));
    EXPECT_EQ(log_text("error").find("(31 bytes)"), std::string::npos);
    EXPECT_EQ(log_text("error").find("(1473 bytes)"), std::string::npos);

    // A session id the server does not know: the error packet of Invalid Session.
    std::string stranger = seal(c, ping_frame());
    stranger[0] = static_cast<char>(stranger[0] ^ 0xff);
    peer.send(stranger);
    EXPECT_EQ(refusal(c, peer), static_cast<std::uint8_t>(socket_error::invalid_session));
    EXPECT_TRUE(logged("error", "UDP invalid session '" + to_hex(stranger.substr(0, 4)) + "' " + from));

    // A tag that does not verify: logged, no reply, and the session is not refreshed.
    const auto session = machine->get_session(c.socket->session_id);
    const auto active = session->activity_timer().get();
    std::string forged = seal(c, ping_frame());
    forged.back() = static_cast<char>(forged.back() ^ 0x01);
    peer.send(forged);
    EXPECT_TRUE(logged("error", "UDP invalid decryption " + from));
    EXPECT_NE(log_text("error").find("(" + std::to_string(forged.size()) + " bytes)"), std::string::npos);
    EXPECT_EQ(session->activity_timer().get(), active);

    // A banned global id, and a user no longer authorised (blacklisted since its
    // handshake): both dropped with an audit line and no reply.
    owner->get<user_ban_set_component>()->add(0x01020304);
    peer.send(seal(c, ping_frame(0x01020304)));
    EXPECT_TRUE(logged("audit", "UDP Banned, 04030201, [::ffff:127.0.0.1]:"));
    const auto profile = user_of(c)->get<user_component>();
    profile->set_blacklisted(true);
    peer.send(seal(c, ping_frame()));
    EXPECT_TRUE(logged("audit", "UDP Unauthorized, [::ffff:127.0.0.1]:"));
    EXPECT_EQ(session->activity_timer().get(), active);

    // None of those answered: the server sends nothing before this ping's reply.
    profile->set_blacklisted(false);
    udp_ping_first(c, peer);
}

// The server strand runs the server's changes one at a time and holds nothing else back: while
// a change holds it (held before it takes the database's lock), a ping over UDP is answered and
// a new connection is accepted, handshaken and answered. The change is held far longer than
// either is waited for.
TEST_F(udp_fixture, a_change_held_on_the_server_strand_holds_no_datagram_and_no_connection)
{
    start_server();
    test_client a, b;
    join_all({{&a, "a"}, {&b, "b"}});
    udp_peer pb(udp_port);
    const struct
    {
        const char* name;
        std::function<void()> served;
    } rows[] = {
        {"a ping over UDP is answered", [&] { udp_ping(b, pb); }},
        {"a new connection is accepted, handshaken and answered",
         [&] {
             test_client c;
             c.connect(port);
             ASSERT_EQ(c.handshake(), 0);
             ASSERT_TRUE(c.ping());
         }},
    };
    // Removed and opened whatever ends the row: a held change would hold the stop.
    std::shared_ptr<first_held> change;
    const struct unhook
    {
        std::shared_ptr<first_held>& change;
        ~unhook()
        {
            frame::set_change_hook({});
            if (change)
                change->open();
        }
    } unhooked{change};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        change = std::make_shared<first_held>(std::chrono::seconds(90));
        frame::set_change_hook([held = change](const char*) { held->hold(); });
        user_edit_request rename;
        rename.id = 1;
        rename.mask = 0x80;
        rename.name = "a, renamed " + std::to_string(&row - rows);
        a.socket->write(rename.serialize());
        ASSERT_TRUE(test::eventually([&] { return change->held(); }));
        // A client's wait that runs out throws.
        EXPECT_NO_THROW(row.served());
        change->open();
        frame::set_change_hook({});
        const auto answer = std::dynamic_pointer_cast<data_response>(make_data(a.socket->read()));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
        if (HasFatalFailure())
            return;
    }
}

// Datagrams anyone can send, with a session id nobody holds or a seal that does not verify:
// one kind of line, a burst of lines, then only a count, told in one line when the server
// stops.
TEST_F(udp_fixture, unauthenticated_datagrams_write_a_bounded_number_of_lines)
{
    start_server();
    test_client c;
    c.connect(port);
    ASSERT_EQ(c.handshake(), 0);
    udp_peer peer(udp_port);
    const std::size_t burst = log_bounds::lines_per_period;
    const std::size_t each = 3 * burst;
    for (std::size_t i = 0; i < each; ++i) {
        std::string stranger = seal(c, ping_frame());
        stranger[0] = static_cast<char>(stranger[0] ^ 0xff);
        peer.send(stranger);
        std::string forged = seal(c, ping_frame());
        forged.back() = static_cast<char>(forged.back() ^ 0x01);
        peer.send(forged);
    }
    ASSERT_TRUE(test::eventually([&] { return udp->bad_datagrams() == 2 * each; })) << udp->bad_datagrams();

    stop_server();
    const std::string errors = log_text("error");
    EXPECT_EQ(test::count_of(errors, log_bounds::summary_text(server_udp_machine_component::bad_datagram_kind,
                                                              2 * each - burst)),
              1u)
        << errors;
    const std::size_t own_lines =
        test::count_of(errors, "UDP invalid session '") + test::count_of(errors, "UDP invalid decryption from");
    EXPECT_EQ(own_lines, burst) << errors;
}

// Datagrams a session's holder can send as fast as they go, each refused: every kind of line
// is written for its first burst, then only counted, and the count is told in one line when
// the server stops. A user name in a line cannot break it.
TEST_F(udp_fixture, refused_datagrams_of_a_session_write_a_bounded_number_of_lines)
{
    start_server();
    owner->get<user_ban_set_component>()->add(0x01020304);
    test_client c;
    c.connect(port);
    ASSERT_EQ(c.handshake(), 0);
    user_of(c)->get<user_component>()->set_name("evil\nname");
    udp_peer peer(udp_port);
    const std::size_t each = log_bounds::lines_per_period + 5;

    server_ping_request no_area;
    no_area.id = 1;
    no_area.area = 0;
    server_join_request join;
    join.id = 1;
    join.name = "j";
    const struct
    {
        const char* name;
        std::string frame;
        std::vector<bounded_line> lines;
    } rows[] = {
        {"a frame of no known area", no_area.serialize(),
         {{"error", "Frames of an unknown area", "|error|Invalid ping"},
          {"error", "UDP invalid data", "UDP invalid data '' from"}}},
        {"a frame that does not unpack", std::string(40, '\x5a'),
         {{"error", "UDP read exception", "UDP read exception '"}}},
        {"a request no datagram carries", join.serialize(),
         {{"audit", "UDP invalid server type", "UDP invalid server type 'join' from"}}},
        {"a banned global id", ping_frame(0x01020304), {{"audit", "UDP Banned", "UDP Banned, 04030201, "}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t i = 0; i < each; ++i)
            peer.send(seal(c, row.frame));
        await_bounded(row.lines, each);
    }

    stop_server();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expect_bounded(row.lines, each);
    }
    const std::string audit = log_text("audit");
    EXPECT_NE(audit.find(", evil\\x0aname, "), std::string::npos);
    EXPECT_EQ(audit.find("evil\nname"), std::string::npos);
}

// A fan-out larger than one system call's batch, with addresses the kernel refuses among
// them (port 0): each refused one is logged, and every other receiver gets the packet once.
TEST_F(udp_fixture, one_packet_reaches_every_endpoint_of_a_fan_out)
{
    start_server();
    const auto udp = owner->get<server_udp_machine_component>();
    std::vector<std::unique_ptr<udp_peer>> peers;
    std::vector<udp_endpoint> endpoints;
    for (int i = 0; i < 150; ++i) {
        peers.push_back(std::make_unique<udp_peer>(udp_port));
        endpoints.push_back(peers.back()->endpoint());
    }
    const udp_endpoint refused(boost::asio::ip::make_address_v6("::ffff:127.0.0.1"), 0);
    endpoints.insert(endpoints.begin() + 64, refused);
    endpoints.insert(endpoints.begin() + 3, refused);
    const auto packet = std::make_shared<const std::string>("relayed");
    udp->async_write(endpoints, packet);
    for (auto& peer : peers)
        EXPECT_TRUE(peer->receive_taken([&](const std::string& heard) { return heard == *packet; }));
    EXPECT_TRUE(test::eventually([&] {
        const std::string errors = log_text("error");
        std::size_t count = 0;
        for (auto at = errors.find("UDP invalid async_write"); at != std::string::npos;
             at = errors.find("UDP invalid async_write", at + 1))
            ++count;
        return count == 2;
    }));
    // Nothing twice: the server sends each peer nothing more before its ping's reply.
    test_client c;
    c.connect(port);
    ASSERT_EQ(c.handshake(), 0);
    udp_ping_first(c, *peers.front());
    udp_ping_first(c, *peers.back());

    // A closed machine's sends fail, logged; opened again, it delivers.
    std::promise<void> stopped, started;
    udp->async_stop_with([&stopped] { stopped.set_value(); });
    stopped.get_future().wait();
    udp->async_write(endpoints.front(), packet);
    EXPECT_TRUE(logged("error", "UDP invalid async_write 'Bad file descriptor'"));
    udp->async_start_with([&started] { started.set_value(); });
    started.get_future().wait();
    const auto later = std::make_shared<const std::string>("later");
    udp->async_write(endpoints.front(), later);
    // The failed send was not kept for the machine's next start: of the payloads, the later one
    // comes first, and the last one next.
    const auto last = std::make_shared<const std::string>("last");
    const auto next_payload = [&] {
        return peers.front()->receive_taken([&](const std::string& heard) {
            return heard == *packet || heard == *later || heard == *last ? std::optional(heard) : std::nullopt;
        });
    };
    EXPECT_EQ(next_payload(), std::optional(*later));
    udp->async_write(endpoints.front(), last);
    EXPECT_EQ(next_payload(), std::optional(*last));
}

TEST_F(udp_fixture, a_stored_notification_arrives_over_udp_and_again_by_tcp_ping)
{
    start_server();
    test_client c;
    c.connect(port);
    ASSERT_EQ(c.handshake(), 0);
    udp_peer peer(udp_port);
    udp_ping(c, peer); // the device now has an endpoint
    give_key(c);

    auto notify = std::make_shared<room_remove_voip_user_notify>();
    notify->room_id = 9;
    notify->user_id = 4;
    notify_user(user_of(c)->get<user_component>()->id, notify, true);

    const auto sent = std::dynamic_pointer_cast<room_remove_voip_user_notify>(receive_message(c, peer));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->room_id, 9u);

    auto collected = c.ping();
    ASSERT_TRUE(collected);
    ASSERT_EQ(collected->messages.size(), 1u);
    EXPECT_EQ(collected->messages[0]->type, code(room_remove_voip_user_notify::message_type));
    // Acknowledged by timestamp, it is gone; and after a TCP ping nothing goes by UDP.
    collected = c.ping(notify->timestamp);
    ASSERT_TRUE(collected);
    EXPECT_TRUE(collected->messages.empty());
    notify_user(user_of(c)->get<user_component>()->id, notify, false);
    udp_ping_first(c, peer); // the ping's reply, not the notify
}

// Whom the server no longer serves gets no change notify by any form of the fan-out, neither
// as a datagram nor in its ring, and hears again once admitted; an administrator, a
// whitelisted user and a user on a public server keep hearing. The observer, an
// administrator, shows that each notify went out.
TEST_F(udp_fixture, notifies_reach_only_the_users_and_clients_the_server_admits)
{
    constexpr std::uint32_t client_id = 0x0b0b0b0b;
    start_server();
    test_client a, b;
    join_all({{&a, "a"}});
    join_all({{&b, "b"}}, client_id);
    // The joins' own notifies are out and collected before b's endpoint is known.
    settle();
    const auto joins = b.ping();
    ASSERT_TRUE(joins && !joins->messages.empty());
    ASSERT_TRUE(b.ping(joins->messages.back()->timestamp));
    udp_peer peer(udp_port);
    udp_ping(b, peer);
    const auto observer = user_of(a)->get<user_component>();
    observer->set_admin(true);
    const auto observed = device_of(a)->get<data_notify_list_component>();
    const auto b_user = user_of(b);
    const auto profile = b_user->get<user_component>();
    const auto ring = device_of(b)->get<data_notify_list_component>();
    const auto bans = owner->get<user_ban_set_component>();
    const std::uint64_t b_id = ids[&b];

    const auto set = [&](bool blacklisted, bool whitelisted, bool private_server, bool admin, bool banned) {
        profile->set_blacklisted(blacklisted);
        profile->set_whitelisted(whitelisted);
        config->set_private(private_server);
        profile->set_admin(admin);
        banned ? bans->add(client_id) : bans->remove(client_id);
    };
    const struct
    {
        const char* name;
        bool blacklisted, whitelisted, private_server, admin, banned;
        std::function<void()> readmit; // empty where the server still admits b
    } rows[] = {
        {"blacklisted", true, false, false, false, false, [&] { profile->set_blacklisted(false); }},
        {"blacklisted but whitelisted", true, true, false, false, false, {}},
        {"private, not whitelisted", false, false, true, false, false, [&] { config->set_private(false); }},
        {"private, an administrator", false, false, true, true, false, {}},
        {"private, whitelisted", false, true, true, false, false, {}},
        {"a banned client", false, false, false, false, true, [&] { bans->remove(client_id); }},
        {"a banned client, whitelisted", false, true, false, false, true, {}},
        {"blacklisted, readmitted by the whitelist", true, false, false, false, false,
         [&] { profile->set_whitelisted(true); }},
        {"private, readmitted by the whitelist", false, false, true, false, false,
         [&] { profile->set_whitelisted(true); }},
    };
    std::uint8_t avatar = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        set(row.blacklisted, row.whitelisted, row.private_server, row.admin, row.banned);
        const std::size_t observed_before = observed->collect(0).size();

        // A real change (every device, posted by the command), then each form by hand: every
        // device, one entity, one user, a set of users, and their posting forms.
        user_edit_request edit;
        edit.id = 2;
        edit.user_id = ids[&a];
        edit.mask = 0x1;
        edit.avatar = ++avatar;
        ASSERT_TRUE(std::dynamic_pointer_cast<user_edit_response>(make_data(a.socket->write_read(edit.serialize()))));
        std::vector<std::shared_ptr<data_notify>> sent;
        const auto next = [&] {
            auto notify = std::make_shared<room_remove_voip_user_notify>();
            notify->room_id = sent.size() + 1;
            sent.push_back(notify);
            return notify;
        };
        notify_all(next(), true);
        notify_entity(b_user, next(), true);
        notify_user(b_id, next(), true);
        notify_users({b_id}, next(), true);
        post_notify_all(next(), true);
        post_notify_entity(b_user, next(), true);
        post_notify_user(b_id, next(), true);
        post_notify_users({b_id}, next(), true);
        post_notify_computed([b_id] { return std::set<std::uint64_t>{b_id}; }, next(), true);
        settle();
        // The observer got the edit and both copies to every device.
        EXPECT_EQ(observed->collect(0).size(), observed_before + 3);

        const std::size_t heard = row.readmit ? 0 : sent.size() + 1;
        for (std::size_t i = 0; i < heard; ++i)
            EXPECT_TRUE(std::dynamic_pointer_cast<data_notify>(receive_message(b, peer)));
        EXPECT_EQ(ring->collect(0).size(), heard);
        if (row.readmit)
            row.readmit();

        // Admitted (again): the next datagram sealed for b is the marker, so nothing came
        // before it, and the ring holds only what was sent while admitted.
        auto marker = std::make_shared<room_remove_voip_user_notify>();
        marker->room_id = 1000;
        notify_user(b_id, marker, true);
        const auto first = std::dynamic_pointer_cast<room_remove_voip_user_notify>(receive_message(b, peer));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->room_id, 1000u);
        const auto collected = b.ping();
        ASSERT_TRUE(collected);
        EXPECT_EQ(collected->messages.size(), heard + 1);
        ASSERT_TRUE(b.ping(marker->timestamp));

        set(false, false, false, false, false);
        udp_ping_first(b, peer); // the TCP ping took the endpoint away
    }
}

// A wait for a ping's answer reads up to it: news the server sent the device before the ping,
// and a datagram sealed for another client (as a peer gets whose port a peer of another client
// had before, that client's server still sending there), come first and are passed over.
TEST_F(udp_fixture, a_wait_for_a_pings_answer_passes_over_what_comes_before_it)
{
    start_server();
    test_client c, other;
    for (auto* client : {&c, &other}) {
        client->connect(port);
        ASSERT_EQ(client->handshake(), 0);
    }
    udp_peer peer(udp_port);
    udp_ping(c, peer);
    give_key(c);
    const auto c_id = user_of(c)->get<user_component>()->id;
    boost::asio::io_context io;
    boost::asio::ip::udp::socket elsewhere(io, {boost::asio::ip::address_v4::loopback(), 0});
    const boost::asio::ip::udp::endpoint at(boost::asio::ip::address_v4::loopback(), peer.endpoint().port());
    const std::string stray = seal(other, ping_frame());
    const auto notice = [&] {
        auto notify = std::make_shared<room_remove_voip_user_notify>();
        notify->room_id = 7;
        notify_user(c_id, notify, false);
    };
    const auto stray_one = [&] { elsewhere.send_to(boost::asio::buffer(stray), at); };
    const struct
    {
        const char* name;
        int notices, strays;
    } cases[] = {
        {"a notice", 1, 0},
        {"a datagram sealed for another client", 0, 1},
        {"two notices and a datagram sealed for another client", 2, 1},
    };
    const auto send_before = [&](const auto& row) {
        for (int i = 0; i < row.notices; ++i)
            notice();
        for (int i = 0; i < row.strays; ++i)
            stray_one();
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        send_before(row);
        ASSERT_NO_FATAL_FAILURE(udp_ping(c, peer));
        send_before(row);
        std::vector<datagram> heard;
        ASSERT_NO_FATAL_FAILURE(heard_until_ping(c, peer, heard));
        int notices = 0, strays = 0;
        for (const auto& one : heard) {
            if (const auto told = std::dynamic_pointer_cast<room_remove_voip_user_notify>(one.message))
                notices += told->room_id == 7 ? 1 : 0;
            strays += !one.message && one.packet == stray ? 1 : 0;
        }
        EXPECT_EQ(heard.size(), static_cast<std::size_t>(row.notices + row.strays));
        EXPECT_EQ(notices, row.notices);
        EXPECT_EQ(strays, row.strays);
    }
}

// A wait for a datagram (voice of a room, a message sealed for the client, an error packet)
// passes over those sealed with another key that come first, as a peer gets whose port a closed
// peer had, a server (of this test or another) still naming it, and takes what it waits for
// after them. Where only those come, the wait ends empty: voice sealed with another room's key
// is never taken for the room's. A check that nothing comes for the peer is such a wait: it
// holds where only those come, and fails on anything the server meant for the peer.
TEST_F(udp_fixture, a_wait_passes_over_datagrams_sealed_with_another_key)
{
    start_server();
    test_client c, other;
    for (auto* client : {&c, &other}) {
        client->connect(port);
        ASSERT_EQ(client->handshake(), 0);
    }
    ASSERT_TRUE(c.ping());
    give_key(c);
    const auto c_id = user_of(c)->get<user_component>()->id;
    // Each case on a peer of its own, so that nothing one case leaves reaches the next: c's
    // device moves to it before the peer before closes.
    std::unique_ptr<udp_peer> peer;
    const auto next_peer = [&] {
        auto next = std::make_unique<udp_peer>(udp_port);
        udp_ping(c, *next);
        peer = std::move(next);
    };
    boost::asio::io_context io;
    boost::asio::ip::udp::socket elsewhere(io, {boost::asio::ip::address_v4::loopback(), 0});
    const auto from_elsewhere = [&](const std::string& bytes) {
        const boost::asio::ip::udp::endpoint at(boost::asio::ip::address_v4::loopback(), peer->endpoint().port());
        elsewhere.send_to(boost::asio::buffer(bytes), at);
    };
    // Voice as the relay seals it, with a room's key.
    const std::string room_key(aes_gcm::key_bytes, '\x11'), other_room_key(aes_gcm::key_bytes, '\x22');
    const auto voice = [](const std::string& key, const std::string& said) {
        voip_data packet;
        packet.data = said;
        packet.user_id = 4;
        return aes_gcm(key).encrypt(packet.serialize());
    };
    room_remove_voip_user_notify told_other;
    told_other.room_id = 8;
    std::string stranger = seal(c, ping_frame());
    stranger[0] = static_cast<char>(stranger[0] ^ 0xff);

    const struct
    {
        const char* name;
        std::string bytes;
    } strays[] = {
        {"a notify sealed for another client", other.socket->session_cipher().encrypt(told_other.serialize())},
        {"voice of another room", voice(other_room_key, "elsewhere")},
        {"junk", std::string(40, '\x5a')},
    };
    const auto said = [&] { from_elsewhere(voice(room_key, "said")); };
    const auto told = [&] {
        auto notify = std::make_shared<room_remove_voip_user_notify>();
        notify->room_id = 7;
        notify_user(c_id, notify, false);
    };
    const auto refused = [&] { peer->send(stranger); };
    // The check that nothing comes for the peer, as a wait: it takes what fails it.
    const auto not_nothing = [&](std::chrono::milliseconds deadline) -> std::optional<bool> {
        if (nothing_for(c, *peer, deadline, {room_key}))
            return std::nullopt;
        return true;
    };
    const struct
    {
        const char* name;
        // Has what the wait waits for sent to the peer.
        std::function<void()> send;
        // Whether what the wait took within the deadline is that; none when it took nothing.
        std::function<std::optional<bool>(std::chrono::milliseconds)> took;
    } waits[] = {
        {"voice of the room", said,
         [&](std::chrono::milliseconds deadline) -> std::optional<bool> {
             const auto heard = heard_voice(*peer, room_key, deadline);
             if (!heard)
                 return std::nullopt;
             return heard->data == "said";
         }},
        {"a notify", told,
         [&](std::chrono::milliseconds deadline) -> std::optional<bool> {
             const auto message = receive_message(c, *peer, deadline);
             if (!message)
                 return std::nullopt;
             const auto told = std::dynamic_pointer_cast<room_remove_voip_user_notify>(message);
             return told && told->room_id == 7;
         }},
        {"an error packet", refused,
         [&](std::chrono::milliseconds deadline) -> std::optional<bool> {
             const auto code = refusal(c, *peer, deadline);
             if (code == 0)
                 return std::nullopt;
             return code == static_cast<std::uint8_t>(socket_error::invalid_session);
         }},
        {"nothing for the peer, voice of the room coming", said, not_nothing},
        {"nothing for the peer, a notify coming", told, not_nothing},
        {"nothing for the peer, an error packet coming", refused, not_nothing},
    };
    for (const auto& wait : waits) {
        SCOPED_TRACE(wait.name);
        for (const auto& stray : strays) {
            SCOPED_TRACE(stray.name);
            ASSERT_NO_FATAL_FAILURE(next_peer());
            from_elsewhere(stray.bytes);
            wait.send();
            EXPECT_EQ(wait.took(20s), std::optional(true));
        }
        ASSERT_NO_FATAL_FAILURE(next_peer());
        for (const auto& stray : strays)
            from_elsewhere(stray.bytes);
        EXPECT_EQ(wait.took(300ms), std::nullopt) << "taken from datagrams sealed with another key alone";
    }
}

TEST_F(udp_fixture, the_sweep_drops_what_went_silent)
{
    sweep_period = 20ms;
    start_server();
    test_client a, b;
    for (auto* c : {&a, &b}) {
        c->connect(port);
        ASSERT_EQ(c->handshake(), 0);
    }
    udp_peer peer(udp_port);
    udp_ping(a, peer);
    give_key(a);
    ASSERT_TRUE(b.ping());
    const auto a_id = user_of(a)->get<user_component>()->id;
    const auto b_user = user_of(b);
    const auto b_id = b_user->get<user_component>()->id;
    const auto b_device = device_of(b);
    const std::int64_t long_ago = system_nanoseconds() - 61'000'000'000;
    b_device->get<time_component>()->set(long_ago);

    const std::int64_t now_ms = system_milliseconds();
    const std::string stale = std::to_string(now_ms - 120'000), fresh = std::to_string(now_ms + 60'000);
    const std::string hash(64, '\x42');
    const path stored = path(owner->get<paths_component>()->obj_folder) / base58_encode(hash);
    write_file(stored, "attachment");
    // Written on the server strand, where the expiry passes run: a pass that read the expired
    // files before this commit would otherwise delete the conversation after it and miss its
    // file.
    // What failed, empty once the rows are in: its text, not the exception, crosses threads.
    std::promise<std::string> inserted;
    boost::asio::post(find_strand(owner), [&] {
        try {
            sql_connection_proxy lease;
            const std::string a_text = std::to_string(a_id), b_text = std::to_string(b_id);
            lease->execute("INSERT INTO channel(id, owner_id, created, name) VALUES(7, " + a_text + ", 0, 'c');"
                           "INSERT INTO room(id, channel_id, owner_id, created, name) VALUES(50, 7, " + a_text + ", 0, 'r');");
            lease->execute("BEGIN;"
                           "INSERT INTO quantum VALUES(1, 0, " + stale + "), (2, 0, " + fresh + ");"
                           "INSERT INTO quantum_text(id, owner_id, quantum_id, created) VALUES(10, " + a_text + ", 1, 0);"
                           "INSERT INTO quantum_text_file(owner_id, quantum_id, text_id, created, hash, name) VALUES(" +
                           a_text + ", 1, 10, 0, x'" + to_hex(hash) + "', 'f');"
                           "INSERT INTO quantum_user VALUES(1, " + a_text + ", 0, " + fresh + "), (2, " + a_text + ", 0, " +
                           fresh + "), (2, " + b_text + ", 0, " + stale + ");"
                           "COMMIT;");
            inserted.set_value("");
        } catch (const std::exception& e) {
            inserted.set_value(e.what());
        }
    });
    ASSERT_EQ(inserted.get_future().get(), "");
    const auto room = find_room_entity(50);
    ASSERT_TRUE(room);
    const auto voice = room->get<room_voip_session_map_component>();
    {
        auto lock = voice->write_lock();
        auto silent = std::make_shared<room_voip_session>(b_user);
        silent->last_active = long_ago;
        voice->emplace(b_id, silent);
        voice->emplace(a_id, std::make_shared<room_voip_session>(user_of(a)));
        global_entity->get<room_map_component>()->mark_voiced(50);
    }

    // Client a hears both departures over UDP, and keeps the quantum one in its ring: voice
    // presence, the sweep's leaves too, is told and never stored.
    bool voice_notified = false, quantum_notified = false;
    while (!(voice_notified && quantum_notified)) {
        const auto datagram = peer.receive();
        ASSERT_TRUE(datagram);
        const auto message = open(a, *datagram);
        if (const auto left = std::dynamic_pointer_cast<room_remove_voip_user_notify>(message)) {
            EXPECT_EQ(left->channel_id, 7u);
            EXPECT_EQ(left->room_id, 50u);
            EXPECT_EQ(left->user_id, b_id);
            EXPECT_EQ(left->data_notify::user_id, b_id);
            voice_notified = true;
        } else if (const auto gone = std::dynamic_pointer_cast<quantum_remove_user_notify>(message)) {
            EXPECT_EQ(gone->quantum_id, 2u);
            EXPECT_EQ(gone->user_id, b_id);
            quantum_notified = true;
        }
    }
    EXPECT_EQ(device_of(a)->get<data_notify_list_component>()->size(), 1u);
    {
        auto lock = voice->read_lock();
        EXPECT_EQ(voice->count(b_id), 0u);
        EXPECT_EQ(voice->count(a_id), 1u);
    }
    EXPECT_FALSE(device_of(b));
    EXPECT_TRUE(device_of(a));
    {
        const auto devices = owner->get<device_multimap_component>();
        auto lock = devices->read_lock();
        EXPECT_EQ(devices->size(), 1u);
    }
    sql_connection_proxy lease;
    EXPECT_FALSE(sql_exists_where(lease.get(), "quantum", {std::uint64_t(1), "id"}));
    EXPECT_EQ(sql_count(lease.get(), "quantum_text_file"), 0u);
    EXPECT_EQ(sql_count(lease.get(), "quantum_user"), 1u);
    EXPECT_TRUE(test::eventually([&] { return !file_exists(stored); }));

    // Every session goes once nothing counts as recent: a's datagrams are then refused. Asked
    // once the room's news is out, so that anything more of b's leave comes before the refusal.
    ASSERT_NO_FATAL_FAILURE(news_out());
    machine->idle_nanoseconds = std::chrono::nanoseconds::zero();
    const auto sessions = owner->get<socket_session_map_component>();
    EXPECT_TRUE(test::eventually([&] {
        auto lock = sessions->read_lock();
        return sessions->empty();
    }));
    peer.send(seal(a, ping_frame()));
    EXPECT_EQ(refusal(a, peer), static_cast<std::uint8_t>(socket_error::invalid_session));
}

} // namespace
} // namespace tav
