// Room voice end to end: joins over TCP answering one key, voice relayed over real UDP
// sockets and opened with the room key, mutes, leaves, the sweep, and who hears of joins and
// leaves. Room 1 lies in the secret channel 1, whose members are a, b, c and the listener;
// the outsider is none. a is the administrator; role 1 may take part in room voice.
#include "command/udp_fixture.h"
#include "core/clock.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "message/data_status.h"
#include "message/room/room_add_voip_user_data_request.h"
#include "message/room/room_add_voip_user_notify.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_get_voip_users_request.h"
#include "message/room/room_get_voip_users_response.h"
#include "message/room/room_mute_voip_user_request.h"
#include "message/room/room_mute_voip_user_response.h"
#include "message/room/room_remove_request.h"
#include "message/room/room_remove_response.h"
#include "message/room/room_remove_voip_user_notify.h"
#include "message/room/room_remove_voip_user_request.h"
#include "message/room/room_remove_voip_user_response.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/user/user_data.h"
#include "message/voip_data.h"
#include "server/find_room_entity.h"
#include "server/room_voip_component.h"
#include "server/sweep.h"

#include <functional>
#include <map>
#include <set>

namespace tav {
namespace {

template <class Response>
std::shared_ptr<Response> ask(test_client& client, const data& request)
{
    return std::dynamic_pointer_cast<Response>(make_data(client.socket->write_read(request.serialize())));
}

template <class Request>
Request in_room()
{
    Request request;
    request.id = 1;
    request.channel_id = 1;
    request.room_id = 1;
    return request;
}

class room_voice_test : public udp_fixture
{
protected:
    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        for (const auto& [client, name] : {std::pair{&a, "a"}, std::pair{&b, "b"}, std::pair{&c, "c"},
                                           std::pair{&listener, "listener"}, std::pair{&outsider, "outsider"}}) {
            client->connect(port);
            ASSERT_EQ(client->handshake(), 0);
            server_join_request join;
            join.id = 1;
            join.name = name;
            const auto joined = ask<server_join_response>(*client, join);
            ASSERT_TRUE(joined && joined->user);
            ids[client] = joined->user->id;
        }
        sql_connection_proxy lease;
        lease->execute("UPDATE role SET permissions = permissions | 8192 WHERE id = 1;"
                       "INSERT INTO channel(id, owner_id, created, name, secret) VALUES (1, " +
                       std::to_string(ids[&a]) +
                       ", 1, 'Voice', 1);"
                       "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (1, 1, " +
                       std::to_string(ids[&a]) + ", 1, 'Talk', 1);");
        for (auto* member : {&a, &b, &c, &listener})
            lease->execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (1, " +
                           std::to_string(ids[member]) + ", 1)");
    }

    std::shared_ptr<room_add_voip_user_response> join(test_client& client)
    {
        return ask<room_add_voip_user_response>(client, in_room<room_add_voip_user_request>());
    }

    void speak(test_client& client, udp_peer& peer, std::string data, std::uint32_t sequence, std::uint32_t flags = 0)
    {
        auto request = in_room<room_add_voip_user_data_request>();
        request.data = std::move(data);
        request.sequence = sequence;
        request.flags = flags;
        peer.send(seal(client, request.serialize()));
    }

    // The next relayed packet at the peer, opened with the room key.
    std::shared_ptr<voip_data> heard(udp_peer& peer)
    {
        const auto packet = peer.receive();
        if (!packet)
            return nullptr;
        const std::string plain = aes_gcm(key).decrypt(*packet);
        return plain.empty() ? nullptr : std::make_shared<voip_data>(plain);
    }

    // A device that hears notifies over UDP: its key and endpoint, as a join and a ping give.
    void reachable(test_client& client, udp_peer& peer)
    {
        ASSERT_TRUE(client.ping());
        give_key(client);
        udp_ping(client, peer);
    }

    test_client a, b, c, listener, outsider;
    std::map<test_client*, std::uint64_t> ids;
    std::string key;
};

TEST_F(room_voice_test, joins_share_one_key_and_the_relay_reaches_the_heard_participants)
{
    udp_peer pa(udp_port), pb(udp_port), pc(udp_port), moved(udp_port), heard_by(udp_port), shut_out(udp_port);
    reachable(listener, heard_by);
    reachable(outsider, shut_out);

    const auto first = join(a);
    ASSERT_TRUE(first);
    key = first->key;
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(first->user_id, ids[&a]);
    const auto second = join(b);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->key, key);
    EXPECT_EQ(second->key_created, first->key_created);

    // The joins reach a user of the room, not an outsider.
    std::set<std::uint64_t> joined;
    for (int i = 0; i < 2; ++i) {
        const auto packet = heard_by.receive();
        ASSERT_TRUE(packet);
        const auto notify = std::dynamic_pointer_cast<room_add_voip_user_notify>(open(listener, *packet));
        ASSERT_TRUE(notify);
        joined.insert(notify->user_id);
    }
    EXPECT_EQ(joined, (std::set<std::uint64_t>{ids[&a], ids[&b]}));

    // Each is heard once (its own echo says so), then the other receives it.
    speak(a, pa, "", 1, room_add_voip_user_data_request::flag_echo);
    auto got = heard(pa);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->user_id, ids[&a]);
    speak(b, pb, "", 1, room_add_voip_user_data_request::flag_echo);
    ASSERT_TRUE(heard(pb));
    got = heard(pa);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->user_id, ids[&b]);
    speak(a, pa, "hello", 7, room_add_voip_user_data_request::flag_encrypted);
    got = heard(pb);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->data, "hello");
    EXPECT_EQ(got->sequence, 7u);
    EXPECT_EQ(got->timestamp, 0u);
    EXPECT_EQ(got->user_id, ids[&a]);
    EXPECT_EQ(got->bits.load(), voip_data::bit_encrypted);

    // A third participant gets the same key, but hears nothing before its first packet.
    const auto third = join(c);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->key, key);

    const auto mute = [&](bool on) {
        auto request = in_room<room_mute_voip_user_request>();
        request.user_id = ids[&b];
        request.flags = on ? room_mute_voip_user_request::flag_muted : 0;
        const auto answer = ask<room_mute_voip_user_response>(a, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 0);
    };
    const struct
    {
        const char* name;
        std::function<void()> act;
        udp_peer* at;
        std::string data;
        std::uint64_t from;
        std::uint32_t bits;
    } cases[] = {
        {"not a participant: the outsider's audio goes nowhere, the next packet arrives",
         [&] {
             speak(outsider, shut_out, "stray", 1);
             speak(a, pa, "after stray", 8);
         },
         &pb, "after stray", ids[&a], 0},
        {"muted with audio: dropped",
         [&] {
             mute(true);
             speak(b, pb, "muted audio", 2);
             speak(a, pa, "after muted", 9);
         },
         &pb, "after muted", ids[&a], 0},
        {"muted and empty: relayed and marked",
         [&] { speak(b, pb, "", 3, room_add_voip_user_data_request::flag_input_muted); }, &pa, "", ids[&b],
         voip_data::bit_output_muted | voip_data::bit_input_muted},
        {"echo: the sender hears itself",
         [&] {
             mute(false);
             speak(a, pa, "echo", 10, room_add_voip_user_data_request::flag_echo);
         },
         &pa, "echo", ids[&a], 0},
        {"echo: and so do the others", [] {}, &pb, "echo", ids[&a], 0},
        {"a newer packet from another port moves the sender", [&] { speak(a, moved, "moved", 11); }, &pb, "moved",
         ids[&a], 0},
        {"the moved participant is reached at its new port", [&] { speak(b, pb, "to the new port", 4); }, &moved,
         "to the new port", ids[&b], 0},
        {"an older packet replayed from the old port is relayed", [&] { speak(a, pa, "replayed", 5); }, &pb,
         "replayed", ids[&a], 0},
        {"but moves nothing", [&] { speak(b, pb, "still the new port", 5); }, &moved, "still the new port", ids[&b],
         0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        row.act();
        const auto packet = heard(*row.at);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->data, row.data);
        EXPECT_EQ(packet->user_id, row.from);
        EXPECT_EQ(packet->bits.load(), row.bits);
    }
    // c never spoke, the old port was left, the outsider never joined: nothing waits there.
    EXPECT_FALSE(pc.receive(0ms));
    EXPECT_FALSE(pa.receive(0ms));

    // The list leaves out the caller.
    const auto listed = ask<room_get_voip_users_response>(a, in_room<room_get_voip_users_request>());
    ASSERT_TRUE(listed);
    std::set<std::uint64_t> others;
    for (const auto& user : listed->users)
        others.insert(user->id);
    EXPECT_EQ(others, (std::set<std::uint64_t>{ids[&b], ids[&c]}));

    // Leaves reach the room's users; the last one wipes the key.
    for (auto* leaving : {&b, &c, &a}) {
        const auto left = ask<room_remove_voip_user_response>(*leaving, in_room<room_remove_voip_user_request>());
        ASSERT_TRUE(left);
        EXPECT_EQ(left->user_id, ids[leaving]);
    }
    std::set<std::uint64_t> told;
    while (told.size() < 3) {
        const auto packet = heard_by.receive();
        ASSERT_TRUE(packet);
        if (const auto notify = std::dynamic_pointer_cast<room_remove_voip_user_notify>(open(listener, *packet)))
            told.insert(notify->user_id);
    }
    EXPECT_FALSE(shut_out.receive(0ms));
    const auto room = find_room_entity(1);
    ASSERT_TRUE(room);
    EXPECT_TRUE(room->get<room_voip_component>()->key.empty());
    EXPECT_EQ(room->get<room_voip_component>()->key_created.load(), 0u);
}

TEST_F(room_voice_test, a_join_after_the_sweep_emptied_the_session_gets_a_new_key)
{
    const auto before = join(a);
    ASSERT_TRUE(before);
    EXPECT_EQ(sweep_voice(owner, system_nanoseconds() + 2 * default_idle_nanoseconds.count(),
                          default_idle_nanoseconds),
              1u);
    const auto after = join(b);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->key.size(), 32u);
    EXPECT_NE(after->key, before->key);

    // A caller who lost access may still leave; one who is no participant changes nothing.
    sql_connection_proxy lease;
    lease->execute("DELETE FROM channel_user WHERE user_id = " + std::to_string(ids[&b]));
    const auto left = ask<room_remove_voip_user_response>(b, in_room<room_remove_voip_user_request>());
    ASSERT_TRUE(left);
    EXPECT_EQ(left->status, 0);
    EXPECT_EQ(left->user_id, ids[&b]);
    const auto refused = join(b);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, static_cast<std::uint8_t>(data_status::invalid_access));
    EXPECT_TRUE(find_room_entity(1)->get<room_voip_component>()->key.empty());
}

TEST_F(room_voice_test, removing_the_room_ends_its_voice_session)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    const auto joined = join(b);
    ASSERT_TRUE(joined);
    const auto room = find_room_entity(1);
    ASSERT_TRUE(room);
    const auto removed = ask<room_remove_response>(a, in_room<room_remove_request>());
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, 0);

    // The participant's leave reaches the room's former users; the key is wiped and the
    // room is gone from the room map, so even the administrator's join finds no room.
    bool left = false;
    while (!left) {
        const auto packet = heard_by.receive();
        ASSERT_TRUE(packet);
        const auto notify = std::dynamic_pointer_cast<room_remove_voip_user_notify>(open(listener, *packet));
        left = notify && notify->user_id == ids[&b];
    }
    EXPECT_TRUE(room->get<room_voip_component>()->key.empty());
    const auto after = join(a);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, static_cast<std::uint8_t>(data_status::invalid_object));
    EXPECT_TRUE(after->key.empty());
}

} // namespace
} // namespace tav
