// Who hears of a room's voice joins and leaves beside a large user table, end to end: the
// in-process server, the project's client, real UDP sockets, and 20,000 user rows that never
// connected (inserted by SQL). Room 1 lies in the public channel 1, room 2 in the secret
// channel 2, whose members are b and the listener. a is the administrator; every other user
// holds role 1, which may take part in room voice. The listener, the outsider and c hear
// notifies over UDP; shut is blacklisted while each row runs; gone handshook and joined, then
// lost its device as the sweep takes an idle one, so the user map still knows it. A fan-out
// must reach the connected devices that may see the room and touch no other user.
#include "command/room/room_voice.h"
#include "command/touched_users.h"
#include "command/udp_fixture.h"
#include "core/clock.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/table/channel_access_table.h"
#include "message/channel/channel_edit_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/data_response.h"
#include "message/data_status.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_remove_voip_user_request.h"
#include "message/room/room_user_notify.h"
#include "server/device_component.h"
#include "server/device_entity.h"
#include "server/device_multimap_component.h"
#include "server/notify.h"
#include "server/user_component.h"
#include "server/user_entity.h"
#include "server/user_map_component.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tav {
namespace {

template <class Response>
std::shared_ptr<Response> ask(test_client& client, const data& request)
{
    return std::dynamic_pointer_cast<Response>(make_data(client.socket->write_read(request.serialize())));
}

template <class Request>
Request in_room(std::uint64_t room_id)
{
    Request request;
    request.id = 1;
    request.channel_id = room_id;
    request.room_id = room_id;
    return request;
}

class room_presence_test : public udp_fixture
{
protected:
    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        ASSERT_NO_FATAL_FAILURE(join_all({{&a, "a"},
                                          {&b, "b"},
                                          {&c, "c"},
                                          {&listener, "listener"},
                                          {&outsider, "outsider"},
                                          {&shut, "shut"},
                                          {&gone, "gone"}}));
        sql_connection_proxy lease;
        const std::string owner_id = std::to_string(ids[&a]);
        lease->execute("UPDATE role SET permissions = permissions | 8192 WHERE id = 1;"
                       "INSERT INTO channel(id, owner_id, created, name, secret) VALUES (1, " + owner_id +
                       ", 1, 'Open', 0), (2, " + owner_id + ", 1, 'Closed', 1);"
                       "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (1, 1, " + owner_id +
                       ", 1, 'Hall', 1), (2, 2, " + owner_id + ", 1, 'Den', 1);");
        for (auto* member : {&b, &listener})
            lease->execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (2, " +
                           std::to_string(ids[member]) + ", 1)");
        // One transaction: users who never connected, each of whom may see the public room.
        lease->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO "
                       "user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, "
                       "kyber_public_key, name) SELECT 1000000 + i, 1, 'd' || i, 'e' || i, 'h' || i, 'H' || i, "
                       "'k' || i, 'row ' || i FROM n");

        for (auto* client : {&listener, &outsider, &c, &shut, &gone}) {
            peers[client] = std::make_unique<udp_peer>(udp_port);
            ASSERT_NO_FATAL_FAILURE(reachable(*client, *peers[client]));
        }

        // gone's device goes from both maps, as the sweep drops a device left idle; the user
        // map keeps its entity.
        gone_device = device_of(gone);
        ASSERT_TRUE(gone_device);
        gone.socket->close();
        {
            const auto devices = owner->get<device_multimap_component>();
            auto lock = devices->write_lock();
            for (auto it = devices->begin(); it != devices->end(); ++it)
                if (it->second == gone_device) {
                    devices->erase(it);
                    break;
                }
        }
        const auto mine = gone_device->get_entity()->get<device_map_component>();
        auto lock = mine->write_lock();
        mine->clear();
    }

    void TearDown() override
    {
        set_fanout_user_hook({});
        set_channel_audience_hook({});
        udp_fixture::TearDown();
    }

    // A device that hears notifies over UDP: its key and endpoint, as a join and a ping give.
    void reachable(test_client& client, udp_peer& peer)
    {
        ASSERT_TRUE(client.ping());
        static_cast<aes&>(*device_of(client)->get<aes_gcm_component>()) =
            machine->get_session(client.socket->session_id)->cipher;
        udp_ping(client, peer);
    }

    // Reads the client's next datagram, noted as below; true when it is the answer of a ping.
    bool read_one(test_client& client, std::uint64_t room_id, std::optional<bool>& last)
    {
        const auto packet = peers[&client]->receive();
        EXPECT_TRUE(packet);
        if (!packet)
            return true;
        const auto message = open(client, *packet);
        note(client, room_id, message, last);
        return std::dynamic_pointer_cast<server_ping_response>(message) != nullptr;
    }

    // Keeps in `last` b's voice presence in the room if the message the client heard is one
    // (true for a join, false for a leave, or for the removal of the room or of its channel,
    // which tells the voice's end: nothing of the room may follow it). Room 1 lies in channel
    // 1, the others in channel 2.
    void note(test_client& client, std::uint64_t room_id, const std::shared_ptr<data>& message,
              std::optional<bool>& last)
    {
        const bool gone = removed[&client].contains(room_id);
        if (const auto joined = std::dynamic_pointer_cast<room_add_voip_user_notify>(message))
            if (joined->room_id == room_id && joined->user_id == ids[&b]) {
                EXPECT_FALSE(gone) << "a join heard after the room's removal";
                last = true;
            }
        if (const auto left = std::dynamic_pointer_cast<room_remove_voip_user_notify>(message))
            if (left->room_id == room_id && left->user_id == ids[&b]) {
                EXPECT_FALSE(gone) << "a leave heard after the room's removal";
                last = false;
            }
        const auto room_removed = std::dynamic_pointer_cast<room_remove_notify>(message);
        const auto channel_removed = std::dynamic_pointer_cast<channel_remove_notify>(message);
        if ((room_removed && room_removed->room_id == room_id) ||
            (channel_removed && channel_removed->channel_id == (room_id == 1 ? 1u : 2u))) {
            removed[&client].insert(room_id);
            last = false;
        }
    }

    // Reads the client's datagrams until b's presence in the room is `wanted`.
    void await_presence(test_client& client, std::uint64_t room_id, bool wanted, std::optional<bool>& last)
    {
        for (int i = 0; i < 16 && last != wanted; ++i)
            if (read_one(client, room_id, last) && last != wanted)
                break;
        EXPECT_EQ(last, wanted);
    }

    // Reads the client's datagrams up to the answer of a UDP ping it sends now: everything
    // sent to it before comes first.
    void presence_until_ping(test_client& client, std::uint64_t room_id, std::optional<bool>& last)
    {
        std::vector<std::shared_ptr<data>> heard;
        ASSERT_NO_FATAL_FAILURE(heard_until_ping(client, *peers[&client], heard));
        for (const auto& message : heard)
            note(client, room_id, message, last);
    }

    test_client a, b, c, listener, outsider, shut, gone;
    std::map<test_client*, std::unique_ptr<udp_peer>> peers;
    std::shared_ptr<entity> gone_device;
    // The rooms each client heard removed, itself or by its channel's removal.
    std::map<test_client*, std::set<std::uint64_t>> removed;
};

TEST_F(room_presence_test, joins_and_leaves_reach_the_connected_who_may_see_the_room_and_touch_nobody_else)
{
    const auto join = [&](test_client& client, std::uint64_t room_id) {
        const auto answer = ask<room_add_voip_user_response>(client, in_room<room_add_voip_user_request>(room_id));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
    };
    const auto leave = [&](test_client& client, std::uint64_t room_id) {
        const auto answer = ask<room_remove_voip_user_response>(client, in_room<room_remove_voip_user_request>(room_id));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
    };
    test_client* const listener_hears = &listener;
    test_client* const outsider_hears = &outsider;
    test_client* const c_hears = &c;
    const struct
    {
        const char* name;
        std::function<void()> act;
        std::uint64_t room_id;
        // What b's presence in the room is after the row: true for joined.
        bool joined;
        std::vector<test_client*> told;
        std::vector<test_client*> not_told;
    } cases[] = {
        {"b joins the public room", [&] { join(b, 1); }, 1, true, {listener_hears, outsider_hears, c_hears}, {}},
        {"c joins it too, then b leaves", [&] {
             join(c, 1);
             leave(b, 1);
         },
         1, false, {listener_hears, outsider_hears, c_hears}, {}},
        {"b joins the secret room", [&] { join(b, 2); }, 2, true, {listener_hears}, {outsider_hears, c_hears}},
        {"b leaves it", [&] { leave(b, 2); }, 2, false, {listener_hears}, {outsider_hears, c_hears}},
        // The removal tells the voice's end: nothing of the room is heard after it.
        {"b joins the public room again, and the administrator removes the room while b and c talk", [&] {
             join(b, 1);
             const auto answer = ask<room_remove_response>(a, in_room<room_remove_request>(1));
             ASSERT_TRUE(answer);
             EXPECT_EQ(answer->status, data_status::none);
         },
         1, false, {listener_hears, outsider_hears, c_hears}, {}},
    };
    const std::set<std::uint64_t> connected{ids[&a], ids[&b], ids[&c], ids[&listener], ids[&outsider], ids[&shut]};
    const auto shut_profile = user_of(shut)->get<user_component>();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const test::touched_users touched;
        shut_profile->set_blacklisted(true);
        row.act();
        // Each is told after the answer: heard once the fan-out ran.
        std::map<test_client*, std::optional<bool>> last;
        for (auto* client : row.told)
            await_presence(*client, row.room_id, row.joined, last[client]);
        // The room's news is out before anyone is asked what came after it, and before shut is
        // let back in: a later batch would otherwise come after the ping, or reach shut readmitted.
        ASSERT_NO_FATAL_FAILURE(news_out());
        shut_profile->set_blacklisted(false);

        // Nothing of b came after, to those told or to anyone else.
        for (auto* client : row.told) {
            presence_until_ping(*client, row.room_id, last[client]);
            EXPECT_EQ(last[client], std::optional<bool>(row.joined));
        }
        for (auto* client : row.not_told) {
            presence_until_ping(*client, row.room_id, last[client]);
            EXPECT_EQ(last[client], std::nullopt);
        }
        // The blacklisted device got nothing while it was shut out, not even what it may see.
        presence_until_ping(shut, row.room_id, last[&shut]);
        EXPECT_EQ(last[&shut], std::nullopt);
        // Only the connected were looked at: none of the rows, nor the user without a device.
        EXPECT_TRUE(touched.only_among(connected));
    }
    // gone's old port heard nothing since its device went.
    EXPECT_TRUE(nothing_for(gone, *peers[&gone], 0ms));
}

// The secret channel 2 seen through a role: the user rows, as many as the row says, and c hold
// role 60, linked to the channel, beside its room 3. A join, a leave or a removal there must
// ask who sees the channel of the connected alone, never read every holder of the role.
class room_presence_holders_test : public room_presence_test, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(room_presence_test::SetUp());
        sql_connection_proxy lease;
        if (GetParam() > 20000)
            lease->execute("WITH RECURSIVE n(i) AS (SELECT 20001 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           std::to_string(GetParam()) +
                           ") INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, "
                           "hash_base58, kyber_public_key, name) SELECT 1000000 + i, 1, 'd' || i, 'e' || i, 'h' || i, "
                           "'H' || i, "
                           "'k' || i, 'row ' || i FROM n");
        lease->execute("INSERT INTO role(id, created, name, permissions) VALUES (60, 1, 'many', 0);"
                       "INSERT INTO user_role(user_id, role_id, created) SELECT id, 60, 1 FROM user WHERE id > "
                       "1000000;"
                       "INSERT INTO user_role(user_id, role_id, created) VALUES (" +
                       std::to_string(ids[&c]) +
                       ", 60, 1);"
                       "INSERT INTO channel_role(channel_id, role_id, created) VALUES (2, 60, 1);"
                       "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (3, 2, " +
                       std::to_string(ids[&a]) + ", 1, 'Nook', 1)");
    }
};

TEST_P(room_presence_holders_test, a_secret_channel_asks_the_connected_alone_whatever_its_holders)
{
    // Both rooms lie in channel 2.
    const auto join = [&](test_client& client, std::uint64_t room_id) {
        auto request = in_room<room_add_voip_user_request>(room_id);
        request.channel_id = 2;
        const auto answer = ask<room_add_voip_user_response>(client, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
    };
    const auto by_admin = [&](const data& request) {
        const auto answer = std::dynamic_pointer_cast<data_response>(make_data(a.socket->write_read(request.serialize())));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
    };
    const struct
    {
        const char* name;
        std::function<void()> act;
        std::uint64_t room_id;
        bool joined;
    } cases[] = {
        {"b joins the secret room", [&] { join(b, 2); }, 2, true},
        {"b leaves it", [&] {
             const auto answer = ask<room_remove_voip_user_response>(b, in_room<room_remove_voip_user_request>(2));
             ASSERT_TRUE(answer);
             EXPECT_EQ(answer->status, data_status::none);
         },
         2, false},
        {"b joins it again, and the administrator removes the room", [&] {
             join(b, 2);
             room_remove_request request;
             request.id = 1;
             request.channel_id = 2;
             request.room_id = 2;
             by_admin(request);
         },
         2, false},
        {"b joins the channel's other room, and the administrator removes the channel", [&] {
             join(b, 3);
             channel_remove_request request;
             request.id = 1;
             request.channel_id = 2;
             by_admin(request);
         },
         3, false},
    };
    const std::set<std::uint64_t> connected{ids[&a], ids[&b], ids[&c], ids[&listener], ids[&outsider], ids[&shut]};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::mutex lock;
        std::size_t whole_reads = 0;
        std::set<std::uint64_t> asked;
        set_channel_audience_hook([&](std::uint64_t, const std::set<std::uint64_t>* candidates) {
            const std::lock_guard held(lock);
            if (!candidates)
                ++whole_reads;
            else
                asked.insert(candidates->begin(), candidates->end());
        });
        row.act();
        // The listener, a member, and c, a holder of the role, hear it; the outsider does not.
        std::map<test_client*, std::optional<bool>> last;
        for (auto* client : {&listener, &c})
            await_presence(*client, row.room_id, row.joined, last[client]);
        // Then nothing more of b, nor another read of the sight: asked once the room's news is out.
        ASSERT_NO_FATAL_FAILURE(news_out());
        set_channel_audience_hook({});
        for (auto* client : {&listener, &c}) {
            presence_until_ping(*client, row.room_id, last[client]);
            EXPECT_EQ(last[client], std::optional<bool>(row.joined));
        }
        presence_until_ping(outsider, row.room_id, last[&outsider]);
        EXPECT_EQ(last[&outsider], std::nullopt);
        // Who sees the channel was asked of connected users alone, and no holder list was read.
        const std::lock_guard held(lock);
        EXPECT_EQ(whole_reads, 0u);
        EXPECT_FALSE(asked.empty());
        EXPECT_TRUE(std::includes(connected.begin(), connected.end(), asked.begin(), asked.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(holders, room_presence_holders_test, ::testing::Values(20000, 50000));

// News of secret channels beside more than 256 connected users: 270 of them are users of the
// server's own maps (one device each, no connection; a row each in the user table) that hear
// over UDP at a port of their own, sealed with a's key; a (the administrator), m and x are
// clients. 1,230 user rows never connect. Channel 11 has 3 members (m and two of the 270);
// channel 14, 121 holders of role 14 (m, 100 of the 270, 20 never connected: read from its own
// rows, no more than half the connected devices); channel 12, 251 holders of role 12 (m, 200 of
// the 270, 50 never connected: more than half, so the connected are asked); channel 13, 1,401
// holders of role 13 (m, the last 170 of the 270, 1,230 never connected: the connected asked,
// in more than one statement). x sees none of them.
class room_presence_wide_test : public udp_fixture
{
protected:
    static constexpr std::uint64_t first_row = 3000000;
    static constexpr std::size_t connected_rows = 270;

    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        ASSERT_NO_FATAL_FAILURE(join_all({{&a, "a"}, {&m, "m"}, {&x, "x"}}));
        const std::string rows = std::to_string(first_row);
        sql_connection_proxy lease;
        lease->execute("UPDATE role SET permissions = 483359 WHERE id = 1;"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) INSERT INTO "
                       "user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, "
                       "kyber_public_key, name) SELECT " + rows + " + i, 1, 'd' || i, 'e' || i, 'h' || i, 'H' || i, "
                       "'k' || i, 'row ' || i FROM n;"
                       "INSERT INTO role(id, created, name, permissions) VALUES (12, 1, 'some', 0), (13, 1, 'many', 0), "
                       "(14, 1, 'few', 0);"
                       "INSERT INTO user_role(user_id, role_id, created) SELECT id, 14, 1 FROM user WHERE id > " + rows +
                       " AND (id <= " + rows + " + 100 OR id BETWEEN " + rows + " + 271 AND " + rows + " + 290);"
                       "INSERT INTO user_role(user_id, role_id, created) SELECT id, 12, 1 FROM user WHERE id > " + rows +
                       " AND (id <= " + rows + " + 200 OR id BETWEEN " + rows + " + 271 AND " + rows + " + 320);"
                       "INSERT INTO user_role(user_id, role_id, created) SELECT id, 13, 1 FROM user WHERE id > " + rows +
                       " + 100;");
        const std::string owner_id = std::to_string(ids[&a]), member = std::to_string(ids[&m]);
        for (const std::string channel : {"11", "12", "13", "14"})
            lease->execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + channel + ", " +
                           owner_id + ", 1, 'c" + channel + "', 1);"
                           "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (" + channel + ", " +
                           channel + ", " + owner_id + ", 1, 'r" + channel + "', 1)");
        lease->execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (11, " + member + ", 1), (11, " +
                       rows + " + 1, 1), (11, " + rows + " + 2, 1);"
                       "INSERT INTO channel_role(channel_id, role_id, created) VALUES (12, 12, 1), (13, 13, 1), "
                       "(14, 14, 1);"
                       "INSERT INTO user_role(user_id, role_id, created) VALUES (" + member + ", 12, 1), (" + member +
                       ", 13, 1), (" + member + ", 14, 1)");

        for (auto* client : {&a, &m, &x}) {
            peers.push_back(std::make_unique<udp_peer>(udp_port));
            ASSERT_NO_FATAL_FAILURE(listening(*client, *peers.back()));
        }
        // The users of the maps alone: their devices seal with a's key.
        const auto users = owner->get<user_map_component>();
        const auto cipher = machine->get_session(a.socket->session_id)->cipher;
        for (std::size_t i = 1; i <= connected_rows; ++i) {
            auto user = make_user_entity(owner);
            const auto profile = user->get<user_component>();
            profile->id = first_row + i;
            profile->hash = "wide " + std::to_string(i);
            ASSERT_TRUE(users->add(user));
            const auto device = find_or_make_device_entity(user, 1, 0);
            static_cast<aes&>(*device->get<aes_gcm_component>()) = cipher;
            peers.push_back(std::make_unique<udp_peer>(udp_port));
            device->get<device_component>()->endpoint.set(peers.back()->endpoint());
        }
    }

    void TearDown() override
    {
        set_channel_audience_hook({});
        udp_fixture::TearDown();
    }

    // Peers 0 to 2 are a's, m's and x's; peer 2 + i is that of the user first_row + i.
    test_client a, m, x;
    std::vector<std::unique_ptr<udp_peer>> peers;
};

TEST_F(room_presence_wide_test, a_secret_channels_news_reaches_exactly_the_devices_that_may_see_it)
{
    const auto in_channel = [](auto request, std::uint64_t channel) {
        request.id = 1;
        request.channel_id = channel;
        request.room_id = channel;
        return request;
    };
    const auto done = [](test_client& client, const data& request) {
        const auto answer = std::dynamic_pointer_cast<data_response>(make_data(client.socket->write_read(request.serialize())));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
    };
    // One event of the channel, and whether a notify is the one it tells.
    const struct
    {
        const char* name;
        std::function<void(std::uint64_t channel)> act;
        std::function<bool(const data&, std::uint64_t channel)> told;
    } events[] = {
        {"m posts a text",
         [&](std::uint64_t channel) {
             auto text = in_channel(room_add_text_request{}, channel);
             text.timestamp = static_cast<std::uint64_t>(system_milliseconds());
             text.text = "hello";
             done(m, text);
         },
         [](const data& notify, std::uint64_t channel) {
             const auto* text = dynamic_cast<const room_add_text_notify*>(&notify);
             return text && text->room_id == channel;
         }},
        {"m joins the room's voice", [&](std::uint64_t channel) { done(m, in_channel(room_add_voip_user_request{}, channel)); },
         [&](const data& notify, std::uint64_t channel) {
             const auto* joined = dynamic_cast<const room_add_voip_user_notify*>(&notify);
             return joined && joined->room_id == channel && joined->user_id == ids[&m];
         }},
        {"m leaves it", [&](std::uint64_t channel) { done(m, in_channel(room_remove_voip_user_request{}, channel)); },
         [&](const data& notify, std::uint64_t channel) {
             const auto* left = dynamic_cast<const room_remove_voip_user_notify*>(&notify);
             return left && left->room_id == channel && left->user_id == ids[&m];
         }},
        {"the channel renamed",
         [&](std::uint64_t channel) {
             channel_edit_request edit;
             edit.id = 1;
             edit.channel_id = channel;
             edit.name = "renamed";
             edit.mask = channel_edit_request::mask_name;
             done(a, edit);
         },
         [](const data& notify, std::uint64_t channel) {
             const auto* edited = dynamic_cast<const channel_edit_notify*>(&notify);
             return edited && edited->channel_id == channel;
         }},
        {"the channel removed",
         [&](std::uint64_t channel) {
             channel_remove_request removal;
             removal.id = 1;
             removal.channel_id = channel;
             done(a, removal);
         },
         [](const data& notify, std::uint64_t channel) {
             const auto* removed = dynamic_cast<const channel_remove_notify*>(&notify);
             return removed && removed->channel_id == channel;
         }},
    };
    const struct
    {
        const char* name;
        std::uint64_t channel;
        // Of the users first_row + 1 to first_row + 270, those who see the channel.
        std::size_t from;
        std::size_t to;
        // How many users a read of the channel's sight asks about: those its own rows name
        // (the owner a among them) while they are no more than half the connected devices, else
        // the connected (all but the administrator).
        std::size_t asked;
    } cases[] = {
        {"3 members", 11, 1, 2, 4},
        {"121 holders, 100 connected", 14, 1, 100, 122},
        {"251 holders, 200 connected", 12, 1, 200, connected_rows + 2},
        {"1,401 holders, 170 connected", 13, 101, 270, connected_rows + 2},
    };
    // The most users one read of the channel's sight asked about.
    struct asked
    {
        std::mutex lock;
        std::uint64_t channel = 0;
        std::size_t most = 0;
    };
    const auto sight_asked = std::make_shared<asked>();
    set_channel_audience_hook([sight_asked](std::uint64_t channel, const std::set<std::uint64_t>* candidates) {
        const std::lock_guard held(sight_asked->lock);
        if (candidates && channel == sight_asked->channel)
            sight_asked->most = std::max(sight_asked->most, candidates->size());
    });
    auto marker = std::make_shared<channel_add_notify>();
    marker->channel_id = 999999;
    const auto is_marker = [](const data& message) {
        const auto* added = dynamic_cast<const channel_add_notify*>(&message);
        return added && added->channel_id == 999999;
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // a, the administrator, and m see it; x does not.
        std::vector<bool> sees(peers.size(), false);
        sees[0] = sees[1] = true;
        for (std::size_t i = row.from; i <= row.to; ++i)
            sees[2 + i] = true;
        const auto key_of = [&](std::size_t peer) -> test_client& { return peer == 1 ? m : peer == 2 ? x : a; };
        for (const auto& event : events) {
            SCOPED_TRACE(event.name);
            {
                const std::lock_guard held(sight_asked->lock);
                sight_asked->channel = row.channel;
                sight_asked->most = 0;
            }
            event.act(row.channel);
            std::vector<std::size_t> heard(peers.size(), 0);
            // Each device that may see it hears it; once all have, the fan-out is done, and a
            // notify to every device sent after it shows what else each one heard before.
            for (std::size_t peer = 0; peer < peers.size(); ++peer)
                while (sees[peer] && heard[peer] == 0) {
                    const auto packet = peers[peer]->receive();
                    ASSERT_TRUE(packet) << peer;
                    const auto message = open(key_of(peer), *packet);
                    if (message && event.told(*message, row.channel))
                        ++heard[peer];
                }
            // A copy of a join or a leave would come in a later batch of the room's news: the
            // marker goes once that news is out, so that every copy comes before it and counts.
            ASSERT_NO_FATAL_FAILURE(news_out());
            notify_all(marker, false);
            std::size_t missing = 0, extra = 0;
            for (std::size_t peer = 0; peer < peers.size(); ++peer) {
                for (;;) {
                    const auto packet = peers[peer]->receive();
                    ASSERT_TRUE(packet) << peer;
                    const auto message = open(key_of(peer), *packet);
                    if (!message)
                        continue;
                    if (is_marker(*message))
                        break;
                    if (event.told(*message, row.channel))
                        ++heard[peer];
                }
                const std::size_t wanted = sees[peer] ? 1 : 0;
                EXPECT_EQ(heard[peer], wanted) << peer;
                missing += heard[peer] < wanted;
                extra += heard[peer] > wanted;
            }
            EXPECT_EQ(missing + extra, 0u);
            const std::lock_guard held(sight_asked->lock);
            EXPECT_EQ(sight_asked->most, row.asked);
        }
    }
}

} // namespace
} // namespace tav
