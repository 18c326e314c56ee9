// Room voice end to end: joins over TCP answering one key, voice relayed over real UDP
// sockets and opened with the room key, mutes, leaves, the sweep, who hears of joins and
// leaves and in what order, what a ban of one client ends, and what old datagrams, rejoins
// (over the same connection or another), outsiders, removals, a loss of sight racing a join
// and a join whose second look fails cannot do. Room 1 lies in the secret channel 1, whose
// members are a, b, c and the listener; the outsider is none. Room 2 lies there too and is
// never used by a voice session. a is the administrator; role 1 may take part in room voice.
#include "command/command_frame.h"
#include "command/room/room_add_voip_user_data_command.h"
#include "command/room/room_voice.h"
#include "command/room/room_voice_right.h"
#include "command/user/user_access_reload.h"
#include "command/udp_fixture.h"
#include "core/clock.h"
#include "core/global_entity.h"
#include "core/hex.h"
#include "core/paths_component.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_exception.h"
#include "db/table/channel_access_table.h"
#include "message/data_notify.h"
#include "message/data_response.h"
#include "message/channel/channel_edit_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/data_status.h"
#include "message/room/room_add_voip_user_data_request.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_edit_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_voip_users_response.h"
#include "message/room/room_mute_voip_user_request.h"
#include "message/room/room_remove_voip_user_request.h"
#include "message/room/room_user_notify.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_remove_role_request.h"
#include "message/user/user_data.h"
#include "message/user/user_fieldless_messages.h"
#include "message/voip_data.h"
#include "server/connected_audience.h"
#include "server/find_room_entity.h"
#include "server/notify.h"
#include "server/presence_queue.h"
#include "server/presence_reads.h"
#include "server/room_component.h"
#include "server/sight_losses.h"
#include "command/channel/channel_guard.h"
#include "server/room_map_component.h"
#include "server/room_voip_component.h"
#include "server/room_voip_session.h"
#include "server/room_voip_session_map_component.h"
#include "server/sweep.h"
#include "server/user_component.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <thread>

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

// Reads that fail as while the database is out of reach, from a test hook.
struct read_outage
{
    // How many of the reads fail from now on; -1 for every one.
    std::atomic<int> failing{0};
    std::atomic<int> failed{0};

    void fail()
    {
        int left = failing.load();
        while (left != 0)
            if (left < 0 || failing.compare_exchange_weak(left, left - 1)) {
                ++failed;
                throw sql_exception("database out of reach");
            }
    }
};

class room_voice_test : public udp_fixture
{
protected:
    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        ASSERT_NO_FATAL_FAILURE(join_all({{&a, "a"}, {&b, "b"}, {&c, "c"}, {&listener, "listener"}, {&outsider, "outsider"}}));
        sql_connection_proxy lease;
        lease->execute("UPDATE role SET permissions = permissions | 8192 WHERE id = 1;"
                       "INSERT INTO channel(id, owner_id, created, name, secret) VALUES (1, " +
                       std::to_string(ids[&a]) +
                       ", 1, 'Voice', 1);"
                       "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (1, 1, " +
                       std::to_string(ids[&a]) + ", 1, 'Talk', 1), (2, 1, " + std::to_string(ids[&a]) +
                       ", 1, 'Quiet', 1);");
        for (auto* member : {&a, &b, &c, &listener})
            lease->execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (1, " +
                           std::to_string(ids[member]) + ", 1)");
    }

    void TearDown() override
    {
        // A row that stops early leaves no hook behind for the next.
        set_presence_send_hook({});
        set_presence_read_hook({});
        udp_fixture::TearDown();
    }

    // A join asked by the client with that global id.
    std::shared_ptr<room_add_voip_user_response> join(test_client& client, std::uint32_t global_id = 0)
    {
        auto request = in_room<room_add_voip_user_request>();
        request.sender_id = global_id;
        return ask<room_add_voip_user_response>(client, request);
    }

    // The key of a join that must go through; empty, and a failure recorded, otherwise.
    std::string joined_key(test_client& client, std::uint32_t global_id = 0)
    {
        const auto answer = join(client, global_id);
        EXPECT_TRUE(answer && answer->status == data_status::none);
        return answer ? answer->key : std::string();
    }

    std::shared_ptr<room_remove_voip_user_response> leave(test_client& client, std::uint64_t room_id = 1,
                                                          std::uint64_t channel_id = 1)
    {
        auto request = in_room<room_remove_voip_user_request>();
        request.room_id = room_id;
        request.channel_id = channel_id;
        return ask<room_remove_voip_user_response>(client, request);
    }

    void mute(test_client& moderator, test_client& participant, bool on)
    {
        // Audio sent while muted is dropped on whichever worker judges it, with nothing to
        // hear: every worker is held before an unmute, or a slow one could judge that audio
        // after it and relay it.
        if (!on)
            ASSERT_NO_FATAL_FAILURE(settle());
        auto request = in_room<room_mute_voip_user_request>();
        request.user_id = ids[&participant];
        request.flags = on ? room_mute_voip_user_request::flag_muted : 0;
        const auto answer = ask<room_mute_voip_user_response>(moderator, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
    }

    // A change an administrator asks for, which must go through.
    void done_by(test_client& administrator, const data& request)
    {
        const auto answer = ask<data_response>(administrator, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
    }

    // The member's membership of the voice channel, removed.
    channel_remove_user_request membership_removal(test_client& member)
    {
        channel_remove_user_request removal;
        removal.id = 1;
        removal.channel_id = 1;
        removal.user_id = ids[&member];
        return removal;
    }

    // Straight on the database: the member sees the voice channel through the role alone, made
    // with that id and name.
    std::string sees_through_role(test_client& member, int role, const std::string& name)
    {
        const std::string id = std::to_string(ids[&member]), role_id = std::to_string(role);
        return "DELETE FROM channel_user WHERE user_id = " + id +
               "; INSERT INTO role(id, created, name, permissions) VALUES (" + role_id + ", 1, '" + name + "', 0);"
               "INSERT INTO user_role(user_id, role_id, created) VALUES (" + id + ", " + role_id + ", 1);"
               "INSERT INTO channel_role(channel_id, role_id, created) VALUES (1, " + role_id + ", 1)";
    }

    // The role revoked from the voice channel.
    void revoke(std::uint64_t role_id)
    {
        channel_remove_role_request revoke;
        revoke.id = 1;
        revoke.channel_id = 1;
        revoke.role_id = role_id;
        done_by(a, revoke);
    }

    // Role 1, which lets b and c talk, loses the voice bit: their voice ends in one change.
    static std::shared_ptr<server_edit_role_request> voice_bit_taken() { return bits_taken(1); }

    // Every permission bit taken from the role.
    static std::shared_ptr<server_edit_role_request> bits_taken(std::uint64_t role_id)
    {
        auto edit = std::make_shared<server_edit_role_request>();
        edit->id = 1;
        edit->role_id = role_id;
        edit->mask = server_edit_role_request::mask_permissions;
        edit->permissions = 0;
        return edit;
    }

    // The voice channel made secret.
    static std::shared_ptr<channel_edit_request> made_secret()
    {
        auto edit = std::make_shared<channel_edit_request>();
        edit->id = 1;
        edit->channel_id = 1;
        edit->name = "unused";
        edit->mask = channel_edit_request::mask_secret;
        edit->set_flag(channel_edit_request::flag_secret, true);
        return edit;
    }

    // A voice datagram as the client seals it, stamped now by its clock.
    std::string speech(test_client& client, std::string data, std::uint32_t sequence, std::uint32_t flags = 0)
    {
        auto request = in_room<room_add_voip_user_data_request>();
        request.data = std::move(data);
        request.sequence = sequence;
        request.flags = flags;
        return seal(client, request.serialize());
    }

    void speak(test_client& client, udp_peer& peer, std::string data, std::uint32_t sequence, std::uint32_t flags = 0)
    {
        peer.send(speech(client, std::move(data), sequence, flags));
    }

    // The next relayed packet of the room at the peer (see heard_voice).
    std::shared_ptr<voip_data> heard(udp_peer& peer) { return heard_voice(peer, key); }

    // One row: what is done, then the packet expected next at a peer, opened with the room key.
    struct relay_case
    {
        const char* name;
        std::function<void()> act;
        udp_peer* at;
        std::string data;
        std::uint64_t from;
        std::uint32_t bits;
    };
    void relay(std::span<const relay_case> cases)
    {
        for (const auto& row : cases) {
            SCOPED_TRACE(row.name);
            row.act();
            const auto packet = heard(*row.at);
            ASSERT_TRUE(packet);
            EXPECT_EQ(packet->data, row.data);
            EXPECT_EQ(packet->user_id, row.from);
            EXPECT_EQ(packet->bits.load(), row.bits);
        }
    }

    // A device that hears notifies over UDP: its key and endpoint, as a join and a ping give.
    void reachable(test_client& client, udp_peer& peer)
    {
        ASSERT_TRUE(client.ping());
        give_key(client);
        udp_ping(client, peer);
    }

    // Bans the client with that global id (none: lifts the ban) through the ban folder and
    // the console's reload, as an operator does.
    void ban(std::optional<std::uint32_t> client)
    {
        const auto path = owner->get<paths_component>()->ban_folder + "/clients.txt";
        if (client)
            std::ofstream(path) << to_hex(&*client, sizeof *client);
        else
            std::filesystem::remove(path);
        owner->update();
    }

    // The next leave the listener hears at the peer (other notifies are passed over) is the
    // user's own leave of room 1.
    void expect_leave_heard(udp_peer& peer, std::uint64_t user_id)
    {
        std::shared_ptr<room_remove_voip_user_notify> left;
        for (int i = 0; i < 8 && !left; ++i) {
            const auto packet = peer.receive();
            ASSERT_TRUE(packet);
            left = std::dynamic_pointer_cast<room_remove_voip_user_notify>(open(listener, *packet));
        }
        ASSERT_TRUE(left);
        EXPECT_EQ(left->user_id, user_id);
        EXPECT_EQ(left->data_notify::user_id, user_id);
        EXPECT_EQ(left->channel_id, 1u);
        EXPECT_EQ(left->room_id, 1u);
    }

    // Reads the listener's datagrams up to the answer of a UDP ping it sends now, and keeps in
    // `last` the latest voice presence of the user in room 1 among them: true for a join,
    // false for a leave. Everything sent to the listener before the ping comes first.
    void presence_until_ping(udp_peer& peer, std::uint64_t user_id, std::optional<bool>& last)
    {
        std::vector<std::shared_ptr<data>> heard;
        heard_until_ping(listener, peer, heard);
        for (const auto& message : heard)
            note_presence(message, user_id, last);
    }

    // Reads the listener's datagrams until the user's presence in room 1 is `wanted`.
    void await_presence(udp_peer& peer, std::uint64_t user_id, bool wanted, std::optional<bool>& last)
    {
        for (int i = 0; i < 16 && last != wanted; ++i) {
            const auto packet = peer.receive();
            ASSERT_TRUE(packet);
            note_presence(open(listener, *packet), user_id, last);
        }
        ASSERT_EQ(last, wanted);
    }

    static void note_presence(const std::shared_ptr<data>& message, std::uint64_t user_id, std::optional<bool>& last)
    {
        if (const auto joined = std::dynamic_pointer_cast<room_add_voip_user_notify>(message))
            if (joined->room_id == 1 && joined->user_id == user_id)
                last = true;
        if (const auto left = std::dynamic_pointer_cast<room_remove_voip_user_notify>(message))
            if (left->room_id == 1 && left->user_id == user_id)
                last = false;
    }

    static void execute_sql(const std::string& sql)
    {
        sql_connection_proxy lease;
        lease->execute(sql);
    }

    // The losses of channel 1 and of room 1 a notice may tell.
    static bool channel_gone(const data& told)
    {
        const auto* gone = dynamic_cast<const channel_remove_notify*>(&told);
        return gone && gone->channel_id == 1;
    }
    static bool room_gone(const data& told)
    {
        const auto* gone = dynamic_cast<const room_remove_notify*>(&told);
        return gone && gone->room_id == 1;
    }

    // b a member of the voice channel again, then as `sees` has it (straight on the database),
    // talking in room 1, heard joining at the listener's peer and reachable at its own.
    void b_talks_again(udp_peer& heard_by, udp_peer& pb, const std::string& sees)
    {
        execute_sql("INSERT OR IGNORE INTO channel_user(channel_id, user_id, created) VALUES (1, " +
                    std::to_string(ids[&b]) + ", 1)");
        if (!sees.empty())
            execute_sql(sees);
        std::optional<bool> seen;
        EXPECT_FALSE(joined_key(b).empty());
        ASSERT_NO_FATAL_FAILURE(await_presence(heard_by, ids[&b], true, seen));
        settle();
        ASSERT_NO_FATAL_FAILURE(udp_ping(b, pb));
    }

    // Whether b hears of the loss among its next datagrams.
    bool b_told(udp_peer& pb, const std::function<bool(const data&)>& is_loss)
    {
        for (int i = 0; i < 16; ++i) {
            const auto packet = pb.receive();
            if (!packet)
                return false;
            const auto message = open(b, *packet);
            if (message && is_loss(*message))
                return true;
        }
        return false;
    }

    // Role 7, made by a row, gone with its links and holdings.
    static void role_7_gone()
    {
        execute_sql("DELETE FROM channel_role WHERE role_id = 7; DELETE FROM user_role WHERE role_id = 7;"
                    "DELETE FROM role WHERE id = 7");
    }

    test_client a, b, c, listener, outsider;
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

    // The joins reach a user of the room, not an outsider. (A notify of the set-up, such as a
    // user's first arrival on the server, may arrive in between.)
    std::set<std::uint64_t> joined;
    for (int i = 0; i < 8 && joined.size() < 2; ++i) {
        const auto packet = heard_by.receive();
        ASSERT_TRUE(packet);
        if (const auto notify = std::dynamic_pointer_cast<room_add_voip_user_notify>(open(listener, *packet)))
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

    const relay_case cases[] = {
        {"not a participant: the outsider's audio goes nowhere, the next packet arrives",
         [&] {
             speak(outsider, shut_out, "stray", 1);
             speak(a, pa, "after stray", 8);
         },
         &pb, "after stray", ids[&a], 0},
        {"muted with audio: dropped",
         [&] {
             mute(a, b, true);
             speak(b, pb, "muted audio", 2);
             speak(a, pa, "after muted", 9);
         },
         &pb, "after muted", ids[&a], 0},
        {"muted and empty: relayed and marked",
         [&] { speak(b, pb, "", 3, room_add_voip_user_data_request::flag_input_muted); }, &pa, "", ids[&b],
         voip_data::bit_output_muted | voip_data::bit_input_muted},
        {"echo: the sender hears itself",
         [&] {
             mute(a, b, false);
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
    relay(cases);
    // c never spoke, the old port was left, the outsider never joined: nothing waits there.
    EXPECT_TRUE(nothing_for(c, pc, 0ms, {key}));
    EXPECT_TRUE(nothing_for(a, pa, 0ms, {key}));

    // The list leaves out the caller.
    const auto listed = ask<room_get_voip_users_response>(a, in_room<room_get_voip_users_request>());
    ASSERT_TRUE(listed);
    std::set<std::uint64_t> others;
    for (const auto& user : listed->users)
        others.insert(user->id);
    EXPECT_EQ(others, (std::set<std::uint64_t>{ids[&b], ids[&c]}));

    // Leaves reach the room's users, each with the id of the request it answers; the last one
    // wipes the key.
    std::map<std::uint64_t, std::uint32_t> asked;
    for (auto* leaving : {&b, &c, &a}) {
        auto request = in_room<room_remove_voip_user_request>();
        request.id = static_cast<std::uint32_t>(100 + asked.size());
        asked[ids[leaving]] = request.id;
        const auto left = ask<room_remove_voip_user_response>(*leaving, request);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->user_id, ids[leaving]);
    }
    std::map<std::uint64_t, std::uint32_t> told;
    while (told.size() < 3) {
        const auto packet = heard_by.receive();
        ASSERT_TRUE(packet);
        if (const auto notify = std::dynamic_pointer_cast<room_remove_voip_user_notify>(open(listener, *packet)))
            told[notify->user_id] = notify->id;
    }
    EXPECT_EQ(told, asked);
    ASSERT_NO_FATAL_FAILURE(news_out());
    EXPECT_TRUE(nothing_for(outsider, shut_out, 0ms, {key}));
    const auto room = find_room_entity(1);
    ASSERT_TRUE(room);
    EXPECT_TRUE(room->get<room_voip_component>()->key.empty());
    EXPECT_EQ(room->get<room_voip_component>()->key_created.load(), 0u);
}

TEST_F(room_voice_test, a_join_after_the_sweep_emptied_the_session_gets_a_new_key)
{
    const auto before = join(a);
    ASSERT_TRUE(before);
    EXPECT_EQ(leave_idle_voice(system_nanoseconds() + 2 * default_idle_nanoseconds.count(), default_idle_nanoseconds),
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
    EXPECT_EQ(left->status, data_status::none);
    EXPECT_EQ(left->user_id, ids[&b]);
    const auto refused = join(b);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, data_status::invalid_access);
    EXPECT_TRUE(find_room_entity(1)->get<room_voip_component>()->key.empty());
}

TEST_F(room_voice_test, a_silent_participant_leaves_as_every_leave_does)
{
    udp_peer heard_by(udp_port), shut_out(udp_port);
    reachable(listener, heard_by);
    reachable(outsider, shut_out);
    key = joined_key(a);
    ASSERT_EQ(joined_key(b), key);
    const auto voice = loaded_room_voice(1);
    const std::int64_t now = system_nanoseconds();
    {
        auto lock = voice.sessions->read_lock();
        voice.sessions->at(ids[&b])->last_active = now - default_idle_nanoseconds.count();
    }
    EXPECT_EQ(leave_idle_voice(now, default_idle_nanoseconds), 1u);
    EXPECT_FALSE(voice.has_participant(ids[&b]));
    EXPECT_TRUE(voice.has_participant(ids[&a]));
    // Someone still talks: the key stays.
    EXPECT_EQ(voice.key->key.bytes(), key);

    // The room's users hear of it, as of any leave; an outsider does not, and nobody keeps it.
    ASSERT_NO_FATAL_FAILURE(expect_leave_heard(heard_by, ids[&b]));
    ASSERT_NO_FATAL_FAILURE(news_out());
    EXPECT_TRUE(nothing_for(outsider, shut_out, 0ms, {key}));
    const auto pinged = listener.ping();
    ASSERT_TRUE(pinged);
    for (const auto& message : pinged->messages)
        EXPECT_FALSE(std::dynamic_pointer_cast<room_remove_voip_user_notify>(message));

    // The last one goes silent: the key goes with the session, as after the last leave.
    EXPECT_EQ(leave_idle_voice(system_nanoseconds() + 2 * default_idle_nanoseconds.count(), default_idle_nanoseconds),
              1u);
    EXPECT_TRUE(voice.key->key.empty());
    EXPECT_EQ(voice.key->key_created.load(), 0u);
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
    EXPECT_EQ(removed->status, data_status::none);

    // The room's former users hear of its removal, which tells the voice's end too: no leave
    // is told of a removed room. The key is wiped and the room is gone from the room map, so
    // even the administrator's join finds no room.
    bool told = false;
    while (!told) {
        const auto packet = heard_by.receive();
        ASSERT_TRUE(packet);
        const auto message = open(listener, *packet);
        EXPECT_FALSE(std::dynamic_pointer_cast<room_remove_voip_user_notify>(message));
        const auto notify = std::dynamic_pointer_cast<room_remove_notify>(message);
        told = notify && notify->room_id == 1;
    }
    EXPECT_TRUE(room->get<room_voip_component>()->key.empty());
    const auto after = join(a);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, data_status::invalid_object);
    EXPECT_TRUE(after->key.empty());
}

// A room removed while a, b and c talk in it, the listener on three connections (devices 1 to
// 3) and the administrator listening: each device hears the room's removal and nothing of the
// room after it, neither a leave that ends its voice nor news of the room still waiting to go. The presence sender holds the
// room's first news (b's own leave or join, when the row has one; else whatever the removal
// would tell) until every device has heard the removal.
TEST_F(room_voice_test, nothing_of_a_removed_room_reaches_a_device_after_its_removal)
{
    test_client second, third;
    for (auto* client : {&second, &third}) {
        client->keys = listener.keys;
        client->connect(port);
        ASSERT_EQ(client->handshake(), 0);
    }
    // The administrator, who sees every room, listens too.
    udp_peer p1(udp_port), p2(udp_port), p3(udp_port), pa(udp_port);
    const struct
    {
        test_client& client;
        udp_peer& peer;
        std::uint32_t device;
    } devices[] = {{listener, p1, 1}, {second, p2, 2}, {third, p3, 3}, {a, pa, 1}};
    for (const auto& device : devices)
        ASSERT_NO_FATAL_FAILURE(listening(device.client, device.peer, device.device));

    const auto in = [](auto request, std::uint64_t room_id) {
        request.room_id = room_id;
        return request;
    };
    // What b does once the presence sender is held, before the room's removal.
    enum class waiting
    {
        nothing,
        leave,
        join,
    };
    const struct
    {
        const char* name;
        waiting news;
    } cases[] = {
        {"nothing waits: the removal tells no leave", waiting::nothing},
        {"b's leave waits", waiting::leave},
        {"b's join waits, b having left before", waiting::join},
    };
    std::uint64_t room_id = 10;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ++room_id;
        {
            sql_connection_proxy lease;
            lease->execute("INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (" +
                           std::to_string(room_id) + ", 1, " + std::to_string(ids[&a]) + ", 1, 'Gone', 1)");
        }
        for (auto* talker : {&a, &b, &c}) {
            const auto joined = ask<room_add_voip_user_response>(*talker, in(in_room<room_add_voip_user_request>(), room_id));
            ASSERT_TRUE(joined && joined->status == data_status::none);
        }
        if (row.news == waiting::join) {
            const auto left = ask<room_remove_voip_user_response>(b, in(in_room<room_remove_voip_user_request>(), room_id));
            ASSERT_TRUE(left && left->status == data_status::none);
        }
        ASSERT_NO_FATAL_FAILURE(news_out());
        // What the devices heard so far is read, up to the answer of a ping.
        for (const auto& device : devices)
            ASSERT_NO_FATAL_FAILURE(udp_ping(device.client, device.peer, device.device));

        const auto gate = std::make_shared<first_held>();
        set_presence_send_hook([gate, room_id](const data_notify& notify) {
            if (const auto* news = dynamic_cast<const room_user_notify*>(&notify); news && news->room_id == room_id)
                gate->hold();
        });
        if (row.news == waiting::leave) {
            const auto left = ask<room_remove_voip_user_response>(b, in(in_room<room_remove_voip_user_request>(), room_id));
            ASSERT_TRUE(left && left->status == data_status::none);
        }
        if (row.news == waiting::join) {
            const auto joined = ask<room_add_voip_user_response>(b, in(in_room<room_add_voip_user_request>(), room_id));
            ASSERT_TRUE(joined && joined->status == data_status::none);
        }
        if (row.news != waiting::nothing)
            ASSERT_TRUE(test::eventually([&] { return gate->held(); }));
        done_by(a, in(in_room<room_remove_request>(), room_id));

        // Every device hears of the removal while the news waits; then the news may go.
        for (const auto& device : devices) {
            SCOPED_TRACE(device.device);
            bool removed = false;
            while (!removed) {
                const auto packet = device.peer.receive();
                ASSERT_TRUE(packet);
                const auto notify = std::dynamic_pointer_cast<room_remove_notify>(open(device.client, *packet));
                removed = notify && notify->room_id == room_id;
            }
        }
        gate->open();
        set_presence_send_hook({});
        ASSERT_NO_FATAL_FAILURE(news_out());
        for (const auto& device : devices) {
            SCOPED_TRACE(device.device);
            std::vector<std::shared_ptr<data>> heard;
            ASSERT_NO_FATAL_FAILURE(heard_until_ping(device.client, device.peer, heard, device.device));
            for (const auto& message : heard) {
                const auto news = std::dynamic_pointer_cast<room_user_notify>(message);
                EXPECT_FALSE(news && news->room_id == room_id) << "news of the room after its removal";
            }
        }
    }
}

// A change that tells many leaves at once seals each as it goes, not all of them before the
// first is sent (which would hold every leave's datagram for every device at once): the
// listener, moving to a new address while the first leave of the voice bit's loss is sent,
// hears every leave at the new one.
TEST_F(room_voice_test, a_removal_seals_each_leave_as_it_goes)
{
    udp_peer moved_from(udp_port), moved_to(udp_port);
    reachable(listener, moved_from);
    EXPECT_FALSE(joined_key(b).empty());
    EXPECT_FALSE(joined_key(c).empty());
    ASSERT_NO_FATAL_FAILURE(news_out());
    std::atomic<int> taken{0};
    std::promise<void> moved;
    set_presence_send_hook([&](const data_notify& notify) {
        if (!dynamic_cast<const room_remove_voip_user_notify*>(&notify) || taken++ != 0)
            return;
        udp_ping(listener, moved_to);
        moved.set_value();
    });
    done_by(a, *voice_bit_taken());
    // The ping's answer is the hook's to read.
    ASSERT_EQ(moved.get_future().wait_for(20s), std::future_status::ready);

    std::set<std::uint64_t> left;
    for (int i = 0; i < 8 && left.size() < 2; ++i) {
        const auto packet = moved_to.receive();
        ASSERT_TRUE(packet);
        if (const auto notify = std::dynamic_pointer_cast<room_remove_voip_user_notify>(open(listener, *packet)))
            left.insert(notify->user_id);
    }
    EXPECT_EQ(left, (std::set<std::uint64_t>{ids[&b], ids[&c]}));
    ASSERT_NO_FATAL_FAILURE(news_out());
    set_presence_send_hook({});
    EXPECT_EQ(taken, 2);
    // The old address heard no leave.
    while (const auto packet = moved_from.receive(0ms))
        EXPECT_FALSE(std::dynamic_pointer_cast<room_remove_voip_user_notify>(open(listener, *packet)));
}

// News waiting in the room's queue reaches only the devices served, and in sight, when it
// goes: while the first leave of the voice bit's loss waits to be sent, a device that heard the
// joins is shut out; it hears neither leave, while c, served throughout, hears both. The
// spared user's client (global id 9) is banned, which its whitelisting outweighs until it goes.
TEST_F(room_voice_test, leaves_waiting_to_go_skip_a_device_shut_out_meanwhile)
{
    test_client spared;
    ASSERT_NO_FATAL_FAILURE(join_all({{&spared, "spared"}}, 9));
    {
        sql_connection_proxy lease;
        lease->execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (1, " +
                       std::to_string(ids[&spared]) + ", 1)");
    }
    const auto profile = [&](test_client& client) { return user_of(client)->get<user_component>(); };
    profile(spared)->set_whitelisted(true);
    ban(9u);
    std::map<test_client*, std::unique_ptr<udp_peer>> peers;
    for (auto* client : {&c, &listener, &outsider, &spared}) {
        peers[client] = std::make_unique<udp_peer>(udp_port);
        reachable(*client, *peers[client]);
    }
    const struct
    {
        const char* name;
        test_client* shut;
        // Before the joins; then, while the first leave waits; then after the row.
        std::function<void()> ready;
        std::function<void()> take;
        std::function<void()> give_back;
    } cases[] = {
        {"the listener is blacklisted", &listener, {}, [&] { profile(listener)->set_blacklisted(true); },
         [&] { profile(listener)->set_blacklisted(false); }},
        {"a whitelisted user's banned client loses the whitelist", &spared, {},
         [&] { profile(spared)->set_whitelisted(false); }, [&] { profile(spared)->set_whitelisted(true); }},
        {"an administrator outside the channel is demoted", &outsider, [&] { profile(outsider)->set_admin(true); },
         [&] { profile(outsider)->set_admin(false); }, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.ready)
            row.ready();
        {
            sql_connection_proxy lease;
            lease->execute("UPDATE role SET permissions = permissions | 8192 WHERE id = 1");
        }
        EXPECT_FALSE(joined_key(b).empty());
        EXPECT_FALSE(joined_key(c).empty());
        ASSERT_NO_FATAL_FAILURE(news_out());
        for (auto& [client, peer] : peers)
            while (peer->receive(0ms)) {
            }

        std::atomic<int> taken{0};
        std::promise<void> shut;
        set_presence_send_hook([&](const data_notify& notify) {
            if (!dynamic_cast<const room_remove_voip_user_notify*>(&notify) || taken++ != 0)
                return;
            row.take();
            shut.set_value();
        });
        done_by(a, *voice_bit_taken());
        ASSERT_EQ(shut.get_future().wait_for(20s), std::future_status::ready);
        std::set<std::uint64_t> left;
        for (int i = 0; i < 8 && left.size() < 2; ++i) {
            const auto packet = peers[&c]->receive();
            ASSERT_TRUE(packet);
            if (const auto notify = std::dynamic_pointer_cast<room_remove_voip_user_notify>(open(c, *packet)))
                left.insert(notify->user_id);
        }
        EXPECT_EQ(left, (std::set<std::uint64_t>{ids[&b], ids[&c]}));
        ASSERT_NO_FATAL_FAILURE(news_out());
        set_presence_send_hook({});
        EXPECT_EQ(taken, 2);
        while (const auto packet = peers[row.shut]->receive(0ms))
            EXPECT_FALSE(std::dynamic_pointer_cast<room_remove_voip_user_notify>(open(*row.shut, *packet)));
        if (row.give_back)
            row.give_back();
    }
    ban(std::nullopt);
}

// A join whose news waits to go while the listener loses sight of the channel, and is told
// so: the listener hears the channel's removal and nothing of the room after it, whatever
// its sight was when the news was first addressed; c, who still sees the room, hears the join.
TEST_F(room_voice_test, a_join_waiting_to_go_skips_a_device_that_lost_sight_meanwhile)
{
    udp_peer heard_by(udp_port), pc(udp_port);
    reachable(listener, heard_by);
    reachable(c, pc);
    const std::string listener_id = std::to_string(ids[&listener]);
    const struct
    {
        const char* name;
        // Straight on the database before the join: how the listener sees the channel.
        std::string sees;
        std::function<void()> take;
    } cases[] = {
        {"the listener's membership is removed", "",
         [&] { done_by(a, membership_removal(listener)); }},
        {"the role that let the listener see is revoked from the channel", sees_through_role(listener, 7, "Seer"),
         [&] { revoke(7); }},
        // The losses below are told by a change's follow-ups, not by its first notify.
        {"the role that let the listener see is taken from the listener", sees_through_role(listener, 8, "Held"),
         [&] {
             user_remove_role_request taken;
             taken.id = 1;
             taken.user_id = ids[&listener];
             taken.role_id = 8;
             done_by(a, taken);
         }},
        {"the role that let the listener see is removed", sees_through_role(listener, 9, "Gone"),
         [&] {
             server_remove_role_request removal;
             removal.id = 1;
             removal.role_id = 9;
             done_by(a, removal);
         }},
        {"the channel, public when the join came, is made secret",
         "DELETE FROM channel_user WHERE user_id = " + listener_id + "; UPDATE channel SET secret = 0 WHERE id = 1",
         [&] { done_by(a, *made_secret()); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        {
            sql_connection_proxy lease;
            lease->execute("INSERT OR IGNORE INTO channel_user(channel_id, user_id, created) VALUES (1, " +
                           listener_id + ", 1)");
            if (!row.sees.empty())
                lease->execute(row.sees);
        }
        std::promise<void> held, release;
        auto released = release.get_future().share();
        std::atomic<int> taken{0};
        set_presence_send_hook([&](const data_notify& notify) {
            if (!dynamic_cast<const room_add_voip_user_notify*>(&notify) || taken++ != 0)
                return;
            held.set_value();
            released.wait();
        });
        EXPECT_FALSE(joined_key(b).empty());
        ASSERT_EQ(held.get_future().wait_for(20s), std::future_status::ready);
        row.take();
        // The listener is told of the loss while the join waits.
        bool removed = false;
        for (int i = 0; i < 16 && !removed; ++i) {
            const auto packet = heard_by.receive();
            ASSERT_TRUE(packet);
            const auto notify = std::dynamic_pointer_cast<channel_remove_notify>(open(listener, *packet));
            removed = notify && notify->channel_id == 1;
        }
        ASSERT_TRUE(removed);
        release.set_value();
        std::optional<bool> seen_by_c;
        for (int i = 0; i < 16 && seen_by_c != true; ++i) {
            const auto packet = pc.receive();
            ASSERT_TRUE(packet);
            note_presence(open(c, *packet), ids[&b], seen_by_c);
        }
        EXPECT_EQ(seen_by_c, std::optional<bool>(true));
        ASSERT_NO_FATAL_FAILURE(news_out());
        set_presence_send_hook({});
        std::optional<bool> last;
        presence_until_ping(heard_by, ids[&b], last);
        EXPECT_EQ(last, std::nullopt);
        ASSERT_EQ(leave(b)->status, data_status::none);
        // c's datagrams so far are read up to the answer of a ping, once b's leave is out: the
        // last c hears of b is that leave.
        ASSERT_NO_FATAL_FAILURE(news_out());
        std::vector<std::shared_ptr<data>> to_c;
        ASSERT_NO_FATAL_FAILURE(heard_until_ping(c, pc, to_c));
        std::optional<bool> c_last;
        for (const auto& message : to_c)
            note_presence(message, ids[&b], c_last);
        EXPECT_EQ(c_last, std::optional<bool>(false));
    }
}

// A room removed while a member loses sight of its channel, the loss landing after the
// removal's checks: the member, told of the loss first, hears nothing more of the room, neither
// its removal nor a leave; c, who still saw it, hears the removal and no leave after it.
TEST_F(room_voice_test, a_room_removed_as_a_member_loses_sight_tells_the_member_nothing_after_the_loss)
{
    udp_peer heard_by(udp_port), pc(udp_port);
    reachable(listener, heard_by);
    reachable(c, pc);
    EXPECT_FALSE(joined_key(b).empty());
    std::optional<bool> seen;
    await_presence(heard_by, ids[&b], true, seen);
    // A second administrator, whose change lands while a's removal waits for the strand.
    user_of(outsider)->get<user_component>()->set_admin(true);
    struct unhooked
    {
        ~unhooked() { frame::set_checked_hook({}); }
    } unhook;
    std::atomic<int> landed{0};
    frame::set_checked_hook([&](const char* name) {
        if (std::string_view(name) != "room_remove_command" || landed++ != 0)
            return;
        done_by(outsider, membership_removal(listener));
        bool told = false;
        for (int i = 0; i < 16 && !told; ++i) {
            const auto packet = heard_by.receive();
            ASSERT_TRUE(packet);
            const auto notify = std::dynamic_pointer_cast<channel_remove_notify>(open(listener, *packet));
            told = notify && notify->channel_id == 1;
        }
        EXPECT_TRUE(told);
    });
    const auto removed = ask<room_remove_response>(a, in_room<room_remove_request>());
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, data_status::none);
    EXPECT_EQ(landed, 1);
    frame::set_checked_hook({});
    // c hears of the room's removal, which tells its voice's end: nothing of the room after.
    bool room_gone = false;
    for (int i = 0; i < 16 && !room_gone; ++i) {
        const auto packet = pc.receive();
        ASSERT_TRUE(packet);
        if (const auto notify = std::dynamic_pointer_cast<room_remove_notify>(open(c, *packet)))
            room_gone = notify->room_id == 1;
    }
    EXPECT_TRUE(room_gone);
    ASSERT_NO_FATAL_FAILURE(news_out());
    std::vector<std::shared_ptr<data>> heard_by_c, heard_by_listener;
    heard_until_ping(c, pc, heard_by_c);
    for (const auto& message : heard_by_c)
        EXPECT_FALSE(std::dynamic_pointer_cast<room_remove_voip_user_notify>(message));
    heard_until_ping(listener, heard_by, heard_by_listener);
    for (const auto& message : heard_by_listener) {
        EXPECT_FALSE(std::dynamic_pointer_cast<room_remove_notify>(message));
        EXPECT_FALSE(std::dynamic_pointer_cast<room_remove_voip_user_notify>(message));
    }
    user_of(outsider)->get<user_component>()->set_admin(false);
}

// The client's clock moves on, as it does between a packet someone captures and a later join.
void let_a_millisecond_pass()
{
    const auto start = system_milliseconds();
    while (system_milliseconds() == start)
        std::this_thread::yield();
}

TEST_F(room_voice_test, old_datagrams_and_rejoins_steer_nothing)
{
    udp_peer pa(udp_port), pb(udp_port), elsewhere(udp_port), replayer(udp_port), pb_again(udp_port);
    // b once more over a second connection, as a client that restarted: its sequence starts at 1.
    test_client b_again;
    b_again.keys = b.keys;
    const auto first = join(a);
    ASSERT_TRUE(first);
    key = first->key;
    ASSERT_TRUE(join(b));
    speak(a, pa, "", 1, room_add_voip_user_data_request::flag_echo);
    ASSERT_TRUE(heard(pa));
    const std::string b_first = speech(b, "", 1);
    pb.send(b_first);
    ASSERT_TRUE(heard(pa));
    const std::string a_fifth = speech(a, "fifth", 5);

    const relay_case cases[] = {
        {"a moderator mutes b and b joins again: b is still reached where it spoke",
         [&] {
             mute(a, b, true);
             EXPECT_EQ(joined_key(b), key);
             speak(a, pa, "to b", 2);
         },
         &pb, "to b", ids[&a], 0},
        {"b's first packet, replayed from elsewhere after that join, is relayed as an old packet is",
         [&] { elsewhere.send(b_first); }, &pa, "", ids[&b], voip_data::bit_output_muted},
        {"but moves nothing: b's newest sequence outlived the join", [&] { speak(a, pa, "still to b", 3); }, &pb,
         "still to b", ids[&a], 0},
        {"the mute outlived the join too: b's audio is dropped, its empty packet marked",
         [&] {
             speak(b, pb, "muted audio", 2);
             speak(b, pb, "", 3);
         },
         &pa, "", ids[&b], voip_data::bit_output_muted},
        {"a's fifth packet", [&] { pa.send(a_fifth); }, &pb, "fifth", ids[&a], 0},
        {"a leaves and joins again: the fifth, replayed from elsewhere, reaches nobody; a's fresh start does",
         [&] {
             let_a_millisecond_pass();
             const auto left = leave(a);
             ASSERT_TRUE(left);
             EXPECT_EQ(left->user_id, ids[&a]);
             EXPECT_EQ(joined_key(a), key);
             replayer.send(a_fifth);
             speak(a, pa, "fresh", 1);
         },
         &pb, "fresh", ids[&a], 0},
        {"b's voice goes where a spoke, not to the replayer",
         [&] {
             mute(a, b, false);
             speak(b, pb, "to a", 4);
         },
         &pa, "to a", ids[&b], 0},
        {"the fifth once more, now that a spoke: still nothing", [&] {
             replayer.send(a_fifth);
             speak(a, pa, "fresh again", 2);
         },
         &pb, "fresh again", ids[&a], 0},
        {"b joins from a second connection and counts from 1: heard",
         [&] {
             b_again.connect(port);
             ASSERT_EQ(b_again.handshake(), 0);
             EXPECT_EQ(joined_key(b_again), key);
             speak(b_again, pb_again, "from the new connection", 1);
         },
         &pa, "from the new connection", ids[&b], 0},
        {"and a's voice follows b to the new connection's port", [&] { speak(a, pa, "to the new connection", 3); },
         &pb_again, "to the new connection", ids[&a], 0},
        {"the old connection, still open, is relayed as b's voice", [&] { speak(b, pb, "from the old connection", 100); },
         &pa, "from the old connection", ids[&b], 0},
        {"but moves nothing, however new its sequence", [&] { speak(a, pa, "still to the new connection", 4); },
         &pb_again, "still to the new connection", ids[&a], 0},
        {"a mutes b, b leaves and joins again: b's audio is still dropped, its empty packet marked",
         [&] {
             mute(a, b, true);
             const auto left = leave(b_again);
             ASSERT_TRUE(left);
             EXPECT_EQ(left->user_id, ids[&b]);
             EXPECT_EQ(joined_key(b_again), key);
             speak(b_again, pb_again, "muted audio", 2);
             speak(b_again, pb_again, "", 3);
         },
         &pa, "", ids[&b], voip_data::bit_output_muted},
        {"an unmute ends it",
         [&] {
             mute(a, b, false);
             speak(b_again, pb_again, "unmuted", 4);
         },
         &pa, "unmuted", ids[&b], 0},
        {"and so does the session's end: muted, then everyone leaves; in the next session b is heard",
         [&] {
             mute(a, b, true);
             for (auto* leaving : {&b_again, &a})
                 ASSERT_TRUE(leave(*leaving));
             const std::string next = joined_key(a);
             EXPECT_NE(next, key);
             key = next;
             EXPECT_EQ(joined_key(b_again), key);
             speak(a, pa, "", 1, room_add_voip_user_data_request::flag_echo);
             ASSERT_TRUE(heard(pa));
             speak(b_again, pb_again, "a new session", 1);
         },
         &pa, "a new session", ids[&b], 0},
        {"b joins again while the administrator removes its membership: refused, and its record goes too",
         [&] {
             // Between the join's check and its write: the removal commits and its drop of b's
             // voice runs, finding the record that this join is about to replace.
             bool removed = false, dropped = false;
             set_room_voice_join_hook([&] {
                 set_room_voice_join_hook({});
                 const auto answer = ask<channel_remove_user_response>(a, membership_removal(b));
                 removed = answer && answer->status == data_status::none;
                 dropped = test::eventually([&] { return !loaded_room_voice(1).has_participant(ids[&b]); });
             });
             const auto raced = join(b_again);
             set_room_voice_join_hook({});
             EXPECT_TRUE(removed);
             EXPECT_TRUE(dropped);
             ASSERT_TRUE(raced);
             EXPECT_EQ(raced->status, data_status::invalid_access);
             EXPECT_TRUE(raced->key.empty());
             EXPECT_FALSE(loaded_room_voice(1).has_participant(ids[&b]));
             speak(b_again, pb_again, "after losing sight", 5);
             speak(a, pa, "after the race", 2, room_add_voip_user_data_request::flag_echo);
         },
         &pa, "after the race", ids[&a], 0},
    };
    relay(cases);
    // Voice of either session counts: the rows span a rejoin that changed the key.
    EXPECT_TRUE(nothing_for(a, replayer, 0ms, {first->key, key}));
    EXPECT_TRUE(nothing_for(b, elsewhere, 0ms, {first->key, key}));
    EXPECT_TRUE(nothing_for(a, pa, 0ms, {first->key, key}));
    // Every relay of the rows was sent before these pings' answers: b's ports hear the answer
    // first, so none of a's voice went to the old connection's port after b moved, and none to
    // b at all after the race. The rows' news is out before the pings give b's device a port.
    ASSERT_NO_FATAL_FAILURE(news_out());
    udp_ping_first(b, pb, {first->key, key});
    udp_ping_first(b_again, pb_again, {first->key, key});
    const auto listed = ask<room_get_voip_users_response>(a, in_room<room_get_voip_users_request>());
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->users.empty());
}

TEST_F(room_voice_test, a_rejoin_refused_after_its_write_tells_the_room_of_the_leave)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    const auto execute = [](const std::string& sql) {
        sql_connection_proxy lease;
        lease->execute(sql);
    };
    const std::string b_id = std::to_string(ids[&b]);
    const auto b_profile = user_of(b)->get<user_component>();
    // b joins as client 7, which a row bans.
    constexpr std::uint32_t b_client = 7;
    const auto bans = owner->get<user_ban_set_component>();
    // Each way of losing what let the join in, taken between the rejoin's checks and its
    // write, its own drop of b's voice not yet run; then given back for the next row.
    const struct
    {
        const char* name;
        std::function<void()> take;
        std::function<void()> give_back;
    } cases[] = {
        {"b's membership goes", [&] { execute("DELETE FROM channel_user WHERE user_id = " + b_id); },
         [&] { execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (1, " + b_id + ", 1)"); }},
        {"b is blacklisted", [&] { b_profile->set_blacklisted(true); }, [&] { b_profile->set_blacklisted(false); }},
        {"b's role loses the voice bit", [&] { execute("UPDATE role SET permissions = permissions & ~8192 WHERE id = 1"); },
         [&] { execute("UPDATE role SET permissions = permissions | 8192 WHERE id = 1"); }},
        {"the client b joins with is banned", [&] { bans->add(b_client); }, [&] { bans->remove(b_client); }},
    };
    const std::string first = joined_key(a);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(joined_key(b, b_client), first);
        // The refused rejoin is the last to see b's record, so it tells the leave. The session
        // goes on for a, under the same key.
        set_room_voice_join_hook(row.take);
        const auto again = join(b, b_client);
        set_room_voice_join_hook({});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, data_status::invalid_access);
        EXPECT_TRUE(again->key.empty());
        EXPECT_FALSE(loaded_room_voice(1).has_participant(ids[&b]));
        EXPECT_TRUE(loaded_room_voice(1).has_participant(ids[&a]));
        EXPECT_EQ(find_room_entity(1)->get<room_voip_component>()->key.bytes(), first);

        ASSERT_NO_FATAL_FAILURE(expect_leave_heard(heard_by, ids[&b]));
        row.give_back();
    }
}

TEST_F(room_voice_test, a_datagram_for_a_room_not_loaded_reads_nothing)
{
    const auto joined = join(a);
    ASSERT_TRUE(joined);
    const auto rooms = owner->get<room_map_component>();
    const auto loaded = [&] {
        std::set<std::uint64_t> ids_loaded;
        auto lock = rooms->read_lock();
        for (const auto& [id, room] : *rooms)
            ids_loaded.insert(id);
        return ids_loaded;
    };
    ASSERT_EQ(loaded(), (std::set<std::uint64_t>{1}));

    // Called as the datagram machine calls it, so that nothing is still on its way when the
    // map is looked at: room 2 exists but has no voice session, room 99 does not exist.
    const struct
    {
        const char* name;
        std::uint64_t room_id;
    } cases[] = {{"a room that is not loaded", 2}, {"no such room", 99}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto request = std::make_shared<room_add_voip_user_data_request>();
        request->channel_id = 1;
        request->room_id = row.room_id;
        request->data = "hello";
        const udp_endpoint from(boost::asio::ip::address_v4::loopback(), 9);
        EXPECT_EQ(room_add_voip_user_data_command().execute_udp(user_of(a), nullptr, from, request), nullptr);
        EXPECT_EQ(loaded(), (std::set<std::uint64_t>{1}));
    }
}

TEST_F(room_voice_test, a_leave_tells_an_outsider_nothing_of_the_room)
{
    ASSERT_TRUE(join(b));
    const struct
    {
        const char* name;
        test_client* caller;
        std::uint64_t room_id;
        data_status status;
        bool left;
        std::uint64_t channel_id = 1;
    } cases[] = {
        {"an outsider, a room with a voice session", &outsider, 1, data_status::invalid_access, false},
        {"an outsider, a room without one", &outsider, 2, data_status::invalid_access, false},
        {"an outsider, no such room", &outsider, 99, data_status::invalid_access, false},
        {"a member, no such room", &c, 99, data_status::invalid_access, false},
        {"a member who is no participant: nothing to leave", &c, 1, data_status::none, false},
        {"the administrator, no such room", &a, 99, data_status::invalid_object, false},
        {"a participant naming another channel: refused, so no leave names it", &b, 1, data_status::invalid_access,
         false, 2},
        {"the administrator naming another channel", &a, 1, data_status::invalid_access, false, 2},
        {"a participant", &b, 1, data_status::none, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto answer = leave(*row.caller, row.room_id, row.channel_id);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, row.status);
        EXPECT_EQ(answer->user_id, row.left ? ids[row.caller] : 0u);
    }
    // The outsider's leaves loaded no room.
    EXPECT_FALSE(owner->get<room_map_component>()->find_loaded(2));
}

TEST_F(room_voice_test, an_administrator_reaches_a_room_only_through_its_own_channel)
{
    // Room 1 named through channel 2 is refused, so no notify carries the wrong channel.
    room_edit_request edit;
    edit.id = 1;
    edit.mask = 1u << 12;
    edit.color = 5;
    auto voice = in_room<room_add_voip_user_request>();
    auto removal = in_room<room_remove_request>();
    for (room_request* request : std::initializer_list<room_request*>{&edit, &voice, &removal}) {
        request->channel_id = 2;
        request->room_id = 1;
    }
    const std::shared_ptr<data_response> refused[] = {ask<room_edit_response>(a, edit),
                                                       ask<room_add_voip_user_response>(a, voice),
                                                       ask<room_remove_response>(a, removal)};
    for (const auto& answer : refused) {
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::invalid_access);
    }

    // Through its own channel the room is there still, and the administrator passes.
    const auto joined = join(a);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->status, data_status::none);
    EXPECT_EQ(joined->key.size(), 32u);
}

TEST_F(room_voice_test, a_join_that_found_the_room_before_its_removal_opens_no_session)
{
    // The join's look-up of the room, made before the removal; its session change comes after.
    const room_voice found = find_room_voice(1);
    ASSERT_TRUE(found);
    const auto removed = ask<room_remove_response>(a, in_room<room_remove_request>());
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, data_status::none);
    // The voice ends after the removal's answer.
    ASSERT_TRUE(test::eventually([&] {
        auto lock = found.sessions->read_lock();
        return found.sessions->ended;
    }));

    std::string key_bytes;
    std::uint64_t key_created = 0;
    EXPECT_FALSE(
        found.join(user_of(b), nullptr, 0, ids[&b], static_cast<std::uint64_t>(system_milliseconds()), key_bytes,
                   key_created));
    EXPECT_TRUE(key_bytes.empty());
    {
        auto lock = found.sessions->read_lock();
        EXPECT_TRUE(found.sessions->empty());
    }
    EXPECT_TRUE(found.key->key.empty());
    EXPECT_FALSE(loaded_room_voice(1));
    // A join that looks now finds no room (the administrator, whom access would not stop).
    const auto late = join(a);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->status, data_status::invalid_object);
}

TEST_F(room_voice_test, a_ban_of_one_client_ends_only_the_voice_that_client_joined_with)
{
    udp_peer heard_by(udp_port), pa(udp_port), pc(udp_port);
    reachable(listener, heard_by);
    key = joined_key(a);
    ASSERT_EQ(joined_key(c), key);
    speak(a, pa, "", 1, room_add_voip_user_data_request::flag_echo);
    ASSERT_TRUE(heard(pa));
    speak(c, pc, "", 1, room_add_voip_user_data_request::flag_echo);
    ASSERT_TRUE(heard(pa));
    ASSERT_TRUE(heard(pc));
    std::uint32_t a_sequence = 1, next_client = 30;

    // b on two clients of its own, each over a connection of its own and known to the server
    // as a device of b; b talks over the first. Then the operator bans one of the two.
    const struct
    {
        const char* name;
        bool talker_banned;
    } cases[] = {
        {"the other client is banned: b keeps talking, hears the room and may join again", false},
        {"the client b talks over is banned: its record ends, the room hears of it, and b's other client joins",
         true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The row before is heard out, so that what the listener hears next is this row's.
        ASSERT_NO_FATAL_FAILURE(news_out());
        while (heard_by.receive(0ms)) {
        }
        std::optional<bool> told;
        test_client talker, other;
        const std::uint32_t talking = ++next_client, idle = ++next_client;
        for (const auto& [client, id] : {std::pair{&talker, talking}, std::pair{&other, idle}}) {
            client->keys = b.keys;
            client->connect(port);
            ASSERT_EQ(client->handshake(), 0);
            // A device of its own: device `id` of client `id`.
            server_ping_request ping;
            ping.id = id;
            ping.sender_id = id;
            ASSERT_TRUE(std::dynamic_pointer_cast<server_ping_response>(make_data(client->socket->write_read(ping.serialize()))));
        }
        udp_peer pt(udp_port);
        ASSERT_EQ(joined_key(talker, talking), key);
        speak(talker, pt, "", 1, room_add_voip_user_data_request::flag_echo);
        ASSERT_TRUE(heard(pt));
        ASSERT_NO_FATAL_FAILURE(await_presence(heard_by, ids[&b], true, told));

        ban(row.talker_banned ? talking : idle);
        if (row.talker_banned)
            ASSERT_NO_FATAL_FAILURE(await_presence(heard_by, ids[&b], false, told));
        // Then nothing more of b: a spared talker is never said to leave, nor a banned one to come back.
        ASSERT_NO_FATAL_FAILURE(news_out());
        EXPECT_EQ(loaded_room_voice(1).has_participant(ids[&b]), !row.talker_banned);
        ASSERT_NO_FATAL_FAILURE(presence_until_ping(heard_by, ids[&b], told));
        EXPECT_EQ(told, !row.talker_banned);

        // a's next packet reaches c, and b's port only while b is a participant: a ping's
        // answer, sent after that packet reached every listener, comes first otherwise.
        speak(a, pa, "after the ban", ++a_sequence);
        ASSERT_TRUE(heard(pc));
        if (row.talker_banned) {
            udp_ping_first(talker, pt, {key});
        } else {
            const auto got = heard(pt);
            EXPECT_TRUE(got && got->data == "after the ban");
        }

        // A client the ban spares joins (the talker again, or b's other client).
        test_client& joining = row.talker_banned ? other : talker;
        EXPECT_EQ(joined_key(joining, row.talker_banned ? idle : talking), key);
        EXPECT_TRUE(loaded_room_voice(1).has_participant(ids[&b]));
        ban(std::nullopt);
    }
}

TEST_F(room_voice_test, the_last_presence_a_device_hears_matches_the_session)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    key = joined_key(a);
    const auto b_id = ids[&b];
    const std::string b_text = std::to_string(b_id);
    const auto on_b = [&](auto request) {
        request.id = 1;
        request.user_id = b_id;
        return request;
    };
    std::optional<bool> told;

    // One notify of b's held back in its fan-out task while later changes of b's voice are
    // made and told; then let go. The room must end up told what the session holds.
    const struct
    {
        const char* name;
        // The notify held: b's join (true), or b's leave.
        bool held_join;
        // The change made while it is held, with b in the session (held_join) or out of it.
        std::function<void()> change;
        // Whatever serves b as before, for the next row.
        std::function<void()> restore;
    } cases[] = {
        {"b's join, overtaken by b's removal from the channel", true,
         [&] { done_by(a, membership_removal(b)); },
         [&] {
             sql_connection_proxy lease;
             lease->execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (1, " + b_text + ", 1)");
         }},
        {"b's join, overtaken by b's blacklisting", true, [&] { done_by(a, on_b(user_add_blacklist_request{})); },
         [&] { done_by(a, on_b(user_remove_blacklist_request{})); }},
        {"b's join, overtaken by the sweep finding b silent", true,
         [&] {
             const auto voice = loaded_room_voice(1);
             const std::int64_t now = system_nanoseconds();
             {
                 auto lock = voice.sessions->read_lock();
                 voice.sessions->at(b_id)->last_active = now - default_idle_nanoseconds.count();
             }
             EXPECT_EQ(leave_idle_voice(now, default_idle_nanoseconds), 1u);
         },
         {}},
        {"b's leave, overtaken by b's next join", false, [&] { EXPECT_EQ(joined_key(b), key); }, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (!row.held_join) {
            EXPECT_EQ(joined_key(b), key);
            ASSERT_NO_FATAL_FAILURE(await_presence(heard_by, b_id, true, told));
        }
        std::atomic<bool> taken{false};
        std::promise<void> entered, released;
        auto let_go = released.get_future().share();
        set_room_voice_presence_hook([&, let_go](const data_notify& notify) {
            const bool held = row.held_join ? dynamic_cast<const room_add_voip_user_notify*>(&notify) != nullptr
                                             : dynamic_cast<const room_remove_voip_user_notify*>(&notify) != nullptr;
            if (!held || static_cast<const room_user_notify&>(notify).user_id != b_id || taken.exchange(true))
                return;
            entered.set_value();
            let_go.wait_for(20s);
        });
        if (row.held_join)
            EXPECT_EQ(joined_key(b), key);
        else
            ASSERT_TRUE(leave(b));
        ASSERT_EQ(entered.get_future().wait_for(20s), std::future_status::ready);

        // The change is told while the earlier notify waits.
        told.reset();
        row.change();
        ASSERT_NO_FATAL_FAILURE(await_presence(heard_by, b_id, !row.held_join, told));
        released.set_value();
        // Its task has ended once every worker is free; what it queued, once the room's news is out.
        ASSERT_NO_FATAL_FAILURE(news_out());
        set_room_voice_presence_hook({});

        ASSERT_NO_FATAL_FAILURE(presence_until_ping(heard_by, b_id, told));
        const bool listed = loaded_room_voice(1).has_participant(b_id);
        EXPECT_EQ(listed, !row.held_join);
        EXPECT_EQ(told, listed);
        if (row.restore) {
            row.restore();
            // A listing's flag changes after its answer, in the change's own task.
            drain_server_strand();
        }
    }
}

TEST_F(room_voice_test, a_join_whose_second_look_fails_leaves_no_record)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    key = joined_key(a);
    const auto b_id = ids[&b];
    const auto execute = [](const std::string& sql) {
        sql_connection_proxy lease;
        lease->execute(sql);
    };
    std::optional<bool> told;
    // a's join is told before a row puts aside the rows its audience is read from.
    std::optional<bool> a_told;
    ASSERT_NO_FATAL_FAILURE(await_presence(heard_by, ids[&a], true, a_told));
    const struct
    {
        const char* name;
        // b is a participant before the join.
        bool rejoin;
    } cases[] = {
        {"a first join: b never enters the session, and the room hears only that b is not in it", false},
        {"a rejoin: b's record goes, and the room hears that b left", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        told.reset();
        if (row.rejoin) {
            EXPECT_EQ(joined_key(b), key);
            ASSERT_NO_FATAL_FAILURE(await_presence(heard_by, b_id, true, told));
        }
        // The leave's audience is read from the same rows: it waits until they are back.
        std::promise<void> released;
        auto let_go = released.get_future().share();
        set_room_voice_presence_hook([let_go](const data_notify& notify) {
            if (dynamic_cast<const room_remove_voip_user_notify*>(&notify))
                let_go.wait_for(20s);
        });
        // Between the first look and the second, the rows the second one reads go away.
        set_room_voice_join_hook([&] {
            set_room_voice_join_hook({});
            execute("ALTER TABLE channel_user RENAME TO channel_user_aside");
        });
        const auto failed = join(b);
        set_room_voice_join_hook({});
        execute("ALTER TABLE channel_user_aside RENAME TO channel_user");
        released.set_value();
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->status, data_status::exception);
        EXPECT_TRUE(failed->key.empty());
        EXPECT_FALSE(loaded_room_voice(1).has_participant(b_id));
        EXPECT_TRUE(loaded_room_voice(1).has_participant(ids[&a]));
        // The room hears that b is not in it, and nothing of b after that.
        ASSERT_NO_FATAL_FAILURE(await_presence(heard_by, b_id, false, told));
        ASSERT_NO_FATAL_FAILURE(news_out());
        set_room_voice_presence_hook({});
        ASSERT_NO_FATAL_FAILURE(presence_until_ping(heard_by, b_id, told));
        EXPECT_EQ(told, std::optional<bool>(false));
    }
}

// b talks over one connection; its join over a second connection writes its record after a
// loss took the first one, and the loss's leave is checked while that record is there (so it
// is dropped as overtaken); the join's second look then refuses and takes the record back.
// The room's last word of b must be that b left, however b lost what let it in.
TEST_F(room_voice_test, a_join_withdrawn_after_a_loss_took_the_earlier_record_tells_the_leave)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    key = joined_key(a);
    test_client b_again;
    b_again.keys = b.keys;
    b_again.connect(port);
    ASSERT_EQ(b_again.handshake(), 0);
    const auto b_id = ids[&b];
    const std::string b_text = std::to_string(b_id);
    const auto b_profile = user_of(b)->get<user_component>();
    const auto execute = [](const std::string& sql) {
        sql_connection_proxy lease;
        lease->execute(sql);
    };
    // Each loss: what it takes, the drop of b's voice that follows it (the leaves it tells),
    // and what gives it back for the next row.
    const struct
    {
        const char* name;
        std::function<void()> take;
        std::function<std::vector<notice>()> drop;
        std::function<void()> give_back;
    } cases[] = {
        {"b's membership goes", [&] { execute("DELETE FROM channel_user WHERE user_id = " + b_text); },
         [&] { return leave_channel_voice(1, {b_id}); },
         [&] { execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (1, " + b_text + ", 1)"); }},
        {"b is blacklisted", [&] { b_profile->set_blacklisted(true); }, [] { return leave_voice_of_shut_out(); },
         [&] { b_profile->set_blacklisted(false); }},
        {"b's role loses the voice bit", [&] { execute("UPDATE role SET permissions = permissions & ~8192 WHERE id = 1"); },
         [] { return leave_voice_without_right([](std::uint64_t) { return true; }); },
         [&] { execute("UPDATE role SET permissions = permissions | 8192 WHERE id = 1"); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::optional<bool> told;
        EXPECT_EQ(joined_key(b), key);
        ASSERT_NO_FATAL_FAILURE(await_presence(heard_by, b_id, true, told));

        std::vector<notice> held;
        set_room_voice_join_hook([&] {
            set_room_voice_join_hook({});
            row.take();
            held = row.drop();
        });
        // Told right here, on the join's own thread, while its record is there.
        set_room_voice_written_hook([&] {
            set_room_voice_written_hook({});
            for (const auto& leave : held)
                leave.tell(std::make_shared<const connected_audience>(connected_audience::asking(leave.compute_sight)));
        });
        const auto raced = join(b_again);
        set_room_voice_join_hook({});
        set_room_voice_written_hook({});
        EXPECT_EQ(held.size(), 1u);
        ASSERT_TRUE(raced);
        EXPECT_EQ(raced->status, data_status::invalid_access);
        EXPECT_FALSE(loaded_room_voice(1).has_participant(b_id));
        // The refusal's leave is told after its answer; nothing of b follows it.
        ASSERT_NO_FATAL_FAILURE(await_presence(heard_by, b_id, false, told));
        ASSERT_NO_FATAL_FAILURE(news_out());
        ASSERT_NO_FATAL_FAILURE(presence_until_ping(heard_by, b_id, told));
        EXPECT_EQ(told, std::optional<bool>(false));
        row.give_back();
        drain_server_strand();
    }
}

// Workers to spare: one sends the news held by a hook, one holds a loss
// back, one answers the change.
// A walk of the voice (a loss's leaves, a removed user's, the sweep) visits only the rooms
// marked in voice: they are exactly the rooms with a participant, through joins, leaves and a
// room's removal, with rooms loaded beside them that nobody talks in.
TEST_F(room_voice_test, the_rooms_in_voice_are_those_with_a_participant)
{
    const auto rooms = global_entity->get<room_map_component>();
    const auto in_voice = [&] {
        std::set<std::uint64_t> found;
        for (const auto& room : rooms->voiced())
            found.insert(room->get<room_component>()->id);
        return found;
    };
    using ids = std::set<std::uint64_t>;
    ASSERT_TRUE(find_room_entity(2));
    EXPECT_EQ(in_voice(), ids{});
    EXPECT_FALSE(joined_key(a).empty());
    EXPECT_FALSE(joined_key(b).empty());
    EXPECT_EQ(in_voice(), ids{1});
    ASSERT_EQ(leave(b)->status, data_status::none);
    EXPECT_EQ(in_voice(), ids{1});
    ASSERT_EQ(leave(a)->status, data_status::none);
    EXPECT_EQ(in_voice(), ids{});
    EXPECT_FALSE(joined_key(a).empty());
    EXPECT_EQ(in_voice(), ids{1});
    const auto removed = ask<room_remove_response>(a, in_room<room_remove_request>());
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, data_status::none);
    EXPECT_TRUE(test::eventually([&] { return in_voice().empty(); }));
}

class room_voice_wide_test : public room_voice_test
{
protected:
    room_voice_wide_test() { worker_threads = 4; }
};

// Leaves waiting to go while rooms are removed elsewhere: only a loss of sight of the room's
// own channel makes them read their audience again; a removal in another channel leaves the
// audience they read.
TEST_F(room_voice_wide_test, waiting_leaves_read_again_only_for_a_loss_in_their_own_channel)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    {
        sql_connection_proxy lease;
        lease->execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (2, " +
                       std::to_string(ids[&a]) + ", 1, 'Elsewhere', 0)");
    }
    const struct
    {
        const char* name;
        std::uint64_t channel_id, room_id;
        int reads;
    } cases[] = {
        {"a room of another channel is removed", 2, 5, 0},
        {"a room of the room's own channel is removed", 1, 2, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        {
            sql_connection_proxy lease;
            lease->execute("INSERT OR IGNORE INTO room(id, channel_id, owner_id, created, name, type) VALUES (" +
                           std::to_string(row.room_id) + ", " + std::to_string(row.channel_id) + ", " +
                           std::to_string(ids[&a]) + ", 1, 'Other', 1)");
        }
        EXPECT_FALSE(joined_key(b).empty());
        ASSERT_NO_FATAL_FAILURE(news_out());
        std::atomic<int> reads{0}, taken{0};
        std::promise<void> looked;
        const auto done = looked.get_future();
        set_presence_read_hook([&](const data_notify&) { ++reads; });
        set_presence_send_hook([&](const data_notify& notify) {
            if (!dynamic_cast<const room_remove_voip_user_notify*>(&notify) || taken++ != 0)
                return;
            auto removal = in_room<room_remove_request>();
            removal.channel_id = row.channel_id;
            removal.room_id = row.room_id;
            const auto answer = ask<room_remove_response>(a, removal);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, data_status::none);
            // Counted before it is sent: once heard, the leave finds the count as it stands.
            bool told = false;
            for (int i = 0; i < 16 && !told; ++i) {
                const auto packet = heard_by.receive();
                ASSERT_TRUE(packet);
                const auto notify = std::dynamic_pointer_cast<room_remove_notify>(open(listener, *packet));
                told = notify && notify->room_id == row.room_id;
            }
            ASSERT_TRUE(told);
            looked.set_value();
        });
        ASSERT_EQ(leave(b)->status, data_status::none);
        // The hook reads the listener's datagrams until the removal is heard; this thread after.
        ASSERT_EQ(done.wait_for(20s), std::future_status::ready);
        std::optional<bool> last;
        ASSERT_NO_FATAL_FAILURE(await_presence(heard_by, ids[&b], false, last));
        ASSERT_NO_FATAL_FAILURE(news_out());
        set_presence_send_hook({});
        set_presence_read_hook({});
        EXPECT_EQ(taken, 1);
        EXPECT_EQ(reads, row.reads);
    }
}

// A loss of sight told between the moment a join's audience is settled and its send: the loss
// waits for the send, so the listener hears the join before the notice of the loss and nothing
// of the room after it. (Without that wait the notice goes at once, within the hook's bounded
// look, and the join after it.)
TEST_F(room_voice_wide_test, a_loss_told_while_a_join_is_sealed_goes_after_the_join)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    const struct
    {
        const char* name;
        std::string sees;
        std::function<void()> take;
    } cases[] = {
        {"the listener's membership is removed", "",
         [&] { done_by(a, membership_removal(listener)); }},
        {"the channel, public when the join came, is made secret",
         "DELETE FROM channel_user WHERE user_id = " + std::to_string(ids[&listener]) +
             "; UPDATE channel SET secret = 0 WHERE id = 1",
         [&] { done_by(a, *made_secret()); }},
    };
    struct unhooked
    {
        ~unhooked()
        {
            set_presence_seal_hook({});
            set_sight_loss_hook({});
        }
    } unhook;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        {
            sql_connection_proxy lease;
            lease->execute("INSERT OR IGNORE INTO channel_user(channel_id, user_id, created) VALUES (1, " +
                           std::to_string(ids[&listener]) + ", 1)");
            if (!row.sees.empty())
                lease->execute(row.sees);
        }
        std::promise<void> losing;
        std::atomic<int> losses{0}, taken{0};
        set_sight_loss_hook([&](const data_notify& notify) {
            if (dynamic_cast<const channel_remove_notify*>(&notify) && losses++ == 0)
                losing.set_value();
        });
        // Datagrams of the listener in the order they came, the hook's included.
        std::vector<std::shared_ptr<data>> heard;
        std::promise<void> looked;
        set_presence_seal_hook([&](const data_notify& notify) {
            if (!dynamic_cast<const room_add_voip_user_notify*>(&notify) || taken++ != 0)
                return;
            row.take();
            EXPECT_EQ(losing.get_future().wait_for(20s), std::future_status::ready);
            while (const auto packet = heard_by.receive(300ms))
                heard.push_back(open(listener, *packet));
            looked.set_value();
        });
        EXPECT_FALSE(joined_key(b).empty());
        ASSERT_EQ(looked.get_future().wait_for(20s), std::future_status::ready);
        ASSERT_NO_FATAL_FAILURE(news_out());
        set_presence_seal_hook({});
        set_sight_loss_hook({});
        EXPECT_EQ(taken, 1);
        heard_until_ping(listener, heard_by, heard);
        bool lost = false, joined_before = false;
        for (const auto& message : heard) {
            if (const auto removed = std::dynamic_pointer_cast<channel_remove_notify>(message))
                lost = lost || removed->channel_id == 1;
            std::optional<bool> presence;
            note_presence(message, ids[&b], presence);
            EXPECT_FALSE(lost && presence) << "room news after the loss";
            joined_before = joined_before || (!lost && presence == true);
        }
        EXPECT_TRUE(lost);
        EXPECT_TRUE(joined_before);
        ASSERT_EQ(leave(b)->status, data_status::none);
        // Nor does the listener hear b's leave, once it is out.
        ASSERT_NO_FATAL_FAILURE(news_out());
        while (const auto packet = heard_by.receive(0ms)) {
            std::optional<bool> presence;
            note_presence(open(listener, *packet), ids[&b], presence);
            EXPECT_FALSE(presence) << "room news after the loss";
        }
    }
}

// A room's news whose audience was read before the listener's membership was removed, and sent
// after: the notice of the loss waits for it, so the listener hears nothing of the room after
// the notice. (Without that wait the notice goes at once, within the hook's bounded look, and
// the news after it.)
TEST_F(room_voice_wide_test, room_news_read_before_a_loss_goes_before_its_notice)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    struct unhooked
    {
        ~unhooked()
        {
            set_sight_read_hook({});
            set_sight_loss_hook({});
        }
    } unhook;
    std::promise<void> losing;
    std::atomic<int> losses{0}, taken{0};
    set_sight_loss_hook([&](const data_notify& notify) {
        if (dynamic_cast<const channel_remove_notify*>(&notify) && losses++ == 0)
            losing.set_value();
    });
    std::vector<std::shared_ptr<data>> heard;
    std::promise<void> looked;
    // The removal comes from a second administrator: a's connection still waits for the edit's
    // answer, and one connection serves one request at a time.
    user_of(outsider)->get<user_component>()->set_admin(true);
    set_sight_read_hook([&](const data_notify& notify) {
        if (!dynamic_cast<const room_edit_notify*>(&notify) || taken++ != 0)
            return;
        done_by(outsider, membership_removal(listener));
        EXPECT_EQ(losing.get_future().wait_for(20s), std::future_status::ready);
        while (const auto packet = heard_by.receive(300ms))
            heard.push_back(open(listener, *packet));
        looked.set_value();
    });
    room_edit_request edit;
    edit.id = 1;
    edit.channel_id = 1;
    edit.room_id = 1;
    edit.mask = 1u << 12;
    edit.color = 5;
    const auto answer = ask<room_edit_response>(a, edit);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, data_status::none);
    ASSERT_EQ(looked.get_future().wait_for(20s), std::future_status::ready);
    settle();
    heard_until_ping(listener, heard_by, heard);
    bool lost = false, edited = false;
    for (const auto& message : heard) {
        if (const auto removed = std::dynamic_pointer_cast<channel_remove_notify>(message))
            lost = lost || removed->channel_id == 1;
        if (const auto news = std::dynamic_pointer_cast<room_edit_notify>(message)) {
            EXPECT_FALSE(lost) << "room news after the loss";
            edited = true;
        }
    }
    EXPECT_TRUE(lost);
    EXPECT_TRUE(edited);
}

// A loss's audience is read before its channel's lock is taken; when another loss of the
// channel is told between that read and the lock, it is read again under the lock: a room's
// removal whose audience was read while the listener still saw the channel, held while the
// listener's membership is removed and told, does not reach the listener after the channel's
// removal.
TEST_F(room_voice_wide_test, a_loss_read_before_another_loss_of_its_channel_reads_again)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    struct unhooked
    {
        ~unhooked() { set_sight_loss_hook({}); }
    } unhook;
    // The membership's removal comes from a second administrator while a's removal of the room
    // is held after its read.
    user_of(outsider)->get<user_component>()->set_admin(true);
    std::atomic<int> held{0};
    std::promise<void> looked;
    std::vector<std::shared_ptr<data>> heard;
    set_sight_loss_hook([&](const data_notify& notify) {
        if (!dynamic_cast<const room_remove_notify*>(&notify) || held++ != 0)
            return;
        done_by(outsider, membership_removal(listener));
        bool lost = false;
        for (int i = 0; i < 16 && !lost; ++i) {
            const auto packet = heard_by.receive();
            if (!packet)
                break;
            heard.push_back(open(listener, *packet));
            const auto removed = std::dynamic_pointer_cast<channel_remove_notify>(heard.back());
            lost = removed && removed->channel_id == 1;
        }
        EXPECT_TRUE(lost);
        looked.set_value();
    });
    const auto removed = ask<room_remove_response>(a, in_room<room_remove_request>());
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, data_status::none);
    ASSERT_EQ(looked.get_future().wait_for(20s), std::future_status::ready);
    settle();
    heard_until_ping(listener, heard_by, heard);
    bool lost = false;
    for (const auto& message : heard) {
        if (const auto gone = std::dynamic_pointer_cast<channel_remove_notify>(message))
            lost = lost || gone->channel_id == 1;
        if (std::dynamic_pointer_cast<room_remove_notify>(message))
            EXPECT_FALSE(lost) << "the room's removal after the channel's";
    }
    EXPECT_TRUE(lost);
    EXPECT_EQ(held, 1);
    user_of(outsider)->get<user_component>()->set_admin(false);
}

// A join whose audience must be read again (a loss of sight of its channel was told after its
// first read) and whose second read fails, in a room with no further news: it is told all the
// same, a moment later, rather than wait for news that may never come.
TEST_F(room_voice_wide_test, a_join_whose_second_read_fails_is_told_without_further_news)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    std::atomic<int> taken{0}, reads{0};
    set_presence_send_hook([&](const data_notify& notify) {
        if (!dynamic_cast<const room_add_voip_user_notify*>(&notify) || taken++ != 0)
            return;
        // A loss of the channel counted (told to nobody): the join's audience is read again.
        channel_remove_notify loss;
        loss.channel_id = 1;
        tell_sight_loss(loss, [] {});
    });
    set_presence_read_hook([&](const data_notify&) {
        if (reads++ == 0)
            throw sql_exception("read failed");
    });
    EXPECT_FALSE(joined_key(b).empty());
    std::optional<bool> last;
    await_presence(heard_by, ids[&b], true, last);
    set_presence_send_hook({});
    set_presence_read_hook({});
    EXPECT_GE(reads, 2);
}

// Leaves told in four rooms, each in a secret channel of its own, while every read of their
// audience fails for real (the table of roles, which the sight statement asks, is gone): eight
// talkers leave every room, which needs no database. Each room reads on its own time, not once
// per leave told, and the lines of each failed read (SQLite's message, the statement, the
// room's own) count as one bounded kind. Once the table is back, the listener hears every
// talker leave every room, once.
TEST_F(room_voice_wide_test, leaves_told_while_every_read_fails_cost_reads_by_time_and_all_go)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    test_client d, e, f, g, h, i;
    std::vector<test_client*> talkers = {&b, &c, &d, &e, &f, &g, &h, &i};
    ASSERT_NO_FATAL_FAILURE(join_all({{&d, "d"}, {&e, "e"}, {&f, "f"}, {&g, "g"}, {&h, "h"}, {&i, "i"}}));
    const std::vector<std::uint64_t> rooms = {11, 12, 13, 14};
    const auto execute = [](const std::string& sql) {
        sql_connection_proxy lease;
        lease->execute(sql);
    };
    for (const auto room : rooms) {
        const auto id = std::to_string(room);
        execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + id + ", " +
                std::to_string(ids[&a]) + ", 1, 'Voice', 1);"
                "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (" + id + ", " + id + ", " +
                std::to_string(ids[&a]) + ", 1, 'Talk', 1)");
        for (auto* member : talkers)
            execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (" + id + ", " +
                    std::to_string(ids[member]) + ", 1)");
        execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (" + id + ", " +
                std::to_string(ids[&listener]) + ", 1)");
        for (auto* talker : talkers) {
            auto request = in_room<room_add_voip_user_request>();
            request.channel_id = room;
            request.room_id = room;
            const auto answer = ask<room_add_voip_user_response>(*talker, request);
            ASSERT_TRUE(answer && answer->status == data_status::none);
        }
    }
    // Every join is heard before the table goes: a room's news goes out in batches, each posted
    // by the one before, so a batch may still be to come once every worker was free.
    std::set<std::pair<std::uint64_t, std::uint64_t>> joins;
    while (joins.size() < rooms.size() * talkers.size()) {
        const auto packet = heard_by.receive();
        ASSERT_TRUE(packet) << joins.size() << " joins heard";
        if (const auto joined = std::dynamic_pointer_cast<room_add_voip_user_notify>(open(listener, *packet)))
            joins.emplace(joined->room_id, joined->user_id);
    }
    struct unhooked
    {
        ~unhooked() { set_channel_audience_hook({}); }
    } unhook;
    // A read of a room's audience, counted by the room (which is its channel).
    std::map<std::uint64_t, std::atomic<std::size_t>> reads;
    for (const auto room : rooms)
        reads[room] = 0;
    set_channel_audience_hook([&](std::uint64_t channel_id, const std::set<std::uint64_t>* candidates) {
        if (const auto it = reads.find(channel_id); candidates && it != reads.end())
            ++it->second;
    });
    const auto leave_all = [&](std::span<test_client* const> talking) {
        for (auto* talker : talking)
            for (const auto room : rooms) {
                const auto answer = leave(*talker, room, room);
                ASSERT_TRUE(answer);
                EXPECT_EQ(answer->status, data_status::none);
            }
        settle();
    };

    execute("ALTER TABLE role RENAME TO role_gone");
    const auto began = std::chrono::steady_clock::now();
    // The first leave of each room reads ahead and fails, then arms the room's retry; every
    // later leave only waits for it.
    leave_all({talkers.data(), 1});
    leave_all({talkers.data() + 1, talkers.size() - 1});
    for (const auto room : rooms)
        EXPECT_TRUE(
            test::eventually([&] { return find_room_voice(room).sessions->presence.waiting() == talkers.size(); }));
    std::map<std::uint64_t, std::size_t> tried;
    for (const auto& [room, count] : reads)
        tried[room] = count;
    const auto bound = 1 + test::presence_reads_within(std::chrono::steady_clock::now() - began);
    for (const auto& [room, count] : tried)
        EXPECT_LE(count, bound) << "room " << room;

    execute("ALTER TABLE role_gone RENAME TO role");
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> leaves;
    bool joined_again = false;
    const auto count = [&](const std::string& packet) {
        const auto message = open(listener, packet);
        if (const auto left = std::dynamic_pointer_cast<room_remove_voip_user_notify>(message))
            ++leaves[{left->room_id, left->user_id}];
        joined_again = joined_again || std::dynamic_pointer_cast<room_add_voip_user_notify>(message);
    };
    while (leaves.size() < rooms.size() * talkers.size()) {
        const auto packet = heard_by.receive();
        ASSERT_TRUE(packet) << leaves.size() << " leaves heard";
        count(*packet);
    }
    // A second copy of a leave, or a join after it, would come in a later batch.
    ASSERT_NO_FATAL_FAILURE(news_out());
    while (const auto packet = heard_by.receive(0ms))
        count(*packet);
    EXPECT_FALSE(joined_again);
    for (const auto room : rooms)
        for (auto* talker : talkers)
            EXPECT_EQ((leaves[{room, ids[talker]}]), 1) << "room " << room << ", user " << ids[talker];

    // The error lines are the failed reads' alone: the burst of the kind's lines, the
    // statements among them, and one count of the rest.
    const auto failed = bounded_events(presence_queue::unread_kind);
    stop_server();
    const std::string errors = log_text("error");
    EXPECT_GE(failed, 3u * rooms.size());
    const std::size_t burst = log_bounds::lines_per_period;
    EXPECT_GE(test::count_of(errors, "|SQL: "), 1u) << errors;
    EXPECT_EQ(test::count_of(errors, "\n"), std::min<std::size_t>(failed, burst) + (failed > burst ? 1 : 0)) << errors;
    if (failed > burst)
        EXPECT_EQ(test::count_of(errors, log_bounds::summary_text(presence_queue::unread_kind, failed - burst)), 1u)
            << errors;
}

// A follow-up that takes some voice, then reads again, and that read fails: the leaves already
// taken are told all the same. The failure is no database's, so it is not tried again: the
// talker the read did not reach leaves the voice it may have lost all the same, as its last word
// says. A role's removal takes the voice of those the role let talk, then asks the channel the
// role opened about who else talks there; a demotion of two administrators reads, user by user,
// the channels each no longer sees, and leaves their rooms' voice.
TEST_F(room_voice_test, a_read_that_fails_in_a_follow_up_drops_no_leave_it_took)
{
    udp_peer heard_by(udp_port);
    reachable(listener, heard_by);
    const auto text = [&](test_client& client) { return std::to_string(ids[&client]); };
    const auto profile = [&](test_client& client) { return user_of(client)->get<user_component>(); };
    const auto execute = [](const std::string& sql) {
        sql_connection_proxy lease;
        lease->execute(sql);
    };
    // The demoted users' channels are read in the order of their ids.
    test_client& read_first = ids[&b] < ids[&outsider] ? b : outsider;
    test_client& read_second = ids[&b] < ids[&outsider] ? outsider : b;
    struct unhooked
    {
        ~unhooked()
        {
            set_channel_sight_hook({});
            set_hidden_channels_read_hook({});
        }
    } unhook;
    std::atomic<int> asked{0};
    const auto failing = [&] {
        ++asked;
        throw std::runtime_error("read failed");
    };
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        std::vector<test_client*> talkers;
        // Sets the hook whose read fails, then makes the change.
        std::function<void()> change;
        std::set<test_client*> left;
        // Left unread: out of the voice all the same.
        test_client* unread;
    } cases[] = {
        {"two administrators demoted, the second one's hidden channels unread",
         [&] {
             // b sees the channel by the admin flag alone, as the outsider does.
             execute("DELETE FROM channel_user WHERE user_id = " + text(b));
             profile(b)->set_admin(true);
             profile(outsider)->set_admin(true);
         },
         {&b, &outsider},
         [&] {
             set_hidden_channels_read_hook([&](std::uint64_t user_id) {
                 if (user_id == ids[&read_second])
                     failing();
             });
             profile(b)->set_admin(false);
             profile(outsider)->set_admin(false);
             follow_access_reload({user_of(b), user_of(outsider)});
         },
         {&read_first, &read_second},
         &read_second},
        {"a role removed, the channel it opened unread",
         [&] {
             // Role 7 gives voice and opens the channel; role 8 gives voice alone. b and c talk
             // through role 7; the outsider sees the channel through role 7 and talks through role 8.
             execute("INSERT OR IGNORE INTO channel_user(channel_id, user_id, created) VALUES (1, " + text(b) +
                     ", 1);"
                     "UPDATE role SET permissions = permissions & ~8192 WHERE id = 1;"
                     "INSERT INTO role(id, created, name, permissions) VALUES (7, 1, 'Talk', 8192), "
                     "(8, 1, 'Voice', 8192);"
                     "INSERT INTO channel_role(channel_id, role_id, created) VALUES (1, 7, 1);"
                     "INSERT INTO user_role(user_id, role_id, created) VALUES (" + text(b) + ", 7, 1), (" +
                     text(c) + ", 7, 1), (" + text(outsider) + ", 7, 1), (" + text(outsider) + ", 8, 1)");
         },
         {&b, &c, &outsider},
         [&] {
             set_channel_sight_hook([&](std::uint64_t) { failing(); });
             server_remove_role_request removal;
             removal.id = 1;
             removal.role_id = 7;
             const auto answer = ask<data_response>(a, removal);
             ASSERT_TRUE(answer);
             EXPECT_EQ(answer->status, data_status::none);
         },
         {&b, &c, &outsider},
         &outsider},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        row.prepare();
        for (auto* talker : row.talkers)
            EXPECT_FALSE(joined_key(*talker).empty());
        ASSERT_NO_FATAL_FAILURE(news_out());
        while (heard_by.receive(0ms)) {
        }
        asked = 0;
        row.change();
        std::set<std::uint64_t> expected;
        for (auto* client : row.left)
            expected.insert(ids[client]);
        std::set<std::uint64_t> left;
        for (int i = 0; i < 16 && left.size() < expected.size(); ++i) {
            const auto packet = heard_by.receive();
            ASSERT_TRUE(packet);
            if (const auto notify = std::dynamic_pointer_cast<room_remove_voip_user_notify>(open(listener, *packet)))
                left.insert(notify->user_id);
        }
        EXPECT_EQ(left, expected);
        settle();
        set_channel_sight_hook({});
        set_hidden_channels_read_hook({});
        EXPECT_GE(asked, 1);
        EXPECT_FALSE(find_room_voice(1).has_participant(ids[row.unread]));
        for (auto* client : row.left)
            EXPECT_FALSE(find_room_voice(1).has_participant(ids[client]));
    }
}

// A loss whose audience is read again under its channel's lock (another loss of the same stripe,
// in channel 257, was counted after its first read), and that read fails: what the first read
// settled is sent. That read took b out of the voice (a member's removal or a revoke asks who
// lost sight, a room's removal ends its voice), so b hears of the loss and the listener of b's
// leave; the failure costs that one read and is logged.
TEST_F(room_voice_test, a_loss_whose_read_again_fails_tells_whom_its_first_read_took)
{
    udp_peer heard_by(udp_port), pb(udp_port);
    reachable(listener, heard_by);
    reachable(b, pb);
    struct unhooked
    {
        ~unhooked()
        {
            set_sight_loss_hook({});
            set_channel_sight_hook({});
            set_channel_audience_hook({});
        }
    } unhook;
    // Armed by the loss's hook, after its first read: the next read of who sees the channel fails.
    std::atomic<bool> failing{false};
    std::atomic<int> failed{0};
    const auto fail = [&] {
        if (failing.exchange(false)) {
            ++failed;
            throw std::runtime_error("read again failed");
        }
    };
    set_channel_sight_hook([&](std::uint64_t) { fail(); });
    set_channel_audience_hook([&](std::uint64_t, const std::set<std::uint64_t>*) { fail(); });
    const struct
    {
        const char* name;
        // Straight on the database before b joins: how b sees the channel.
        std::string sees;
        std::function<void()> take;
        // b's leave is told after the loss (a room's removal tells the voice's end itself).
        bool leaves;
        std::function<bool(const data&)> is_loss;
    } cases[] = {
        {"b's membership is removed", "", [&] { done_by(a, membership_removal(b)); }, true, channel_gone},
        {"the role that let b see is revoked from the channel", sees_through_role(b, 7, "Seer"), [&] { revoke(7); },
         true, channel_gone},
        {"the room b talks in is removed", "", [&] { done_by(a, in_room<room_remove_request>()); }, false, room_gone},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(b_talks_again(heard_by, pb, row.sees));

        std::atomic<int> taken{0};
        set_sight_loss_hook([&](const data_notify&) {
            if (taken++ != 0)
                return;
            channel_remove_notify elsewhere;
            elsewhere.channel_id = 1 + 256;
            tell_sight_loss(elsewhere, [] {});
            failing = true;
        });
        failed = 0;
        row.take();
        EXPECT_TRUE(b_told(pb, row.is_loss)) << "b was never told";
        if (row.leaves)
            EXPECT_NO_FATAL_FAILURE(expect_leave_heard(heard_by, ids[&b]));
        settle();
        set_sight_loss_hook({});
        EXPECT_EQ(failed, 1);
        EXPECT_FALSE(failing);
        EXPECT_FALSE(find_room_voice(1) && find_room_voice(1).has_participant(ids[&b]));
        EXPECT_TRUE(logged("error", "read again failed"));
        ASSERT_NO_FATAL_FAILURE(udp_ping(listener, heard_by));
        role_7_gone();
    }
}


// A loss whose read of who lost sight fails after its change committed (the database out of
// reach for a moment): it is read again a moment later, and whoever lost sight is told and leaves
// the voice. When every try fails, the voice of whoever may have lost sight ends all the same,
// and nobody is told of a loss it may not have. One row per path that takes sight; the room's
// removal, whose voice ends with it, is only told late.
TEST_F(room_voice_test, a_loss_whose_read_fails_after_the_commit_is_told_later_or_ends_the_voice)
{
    udp_peer heard_by(udp_port), pb(udp_port);
    reachable(listener, heard_by);
    reachable(b, pb);
    const std::string a_text = std::to_string(ids[&a]), b_text = std::to_string(ids[&b]);
    const auto profile = [&](test_client& client) { return user_of(client)->get<user_component>(); };
    struct unhooked
    {
        ~unhooked()
        {
            set_channel_sight_hook({});
            set_channel_audience_hook({});
            set_hidden_channels_read_hook({});
        }
    } unhook;
    read_outage outage;
    auto& failing = outage.failing;
    auto& failed = outage.failed;
    const auto fail = [&] { outage.fail(); };
    // Where each path first reads who lost sight: who of its candidates still sees the
    // channel, who sees it at all (a channel made secret, a room's removal), or which channels
    // a demoted user no longer sees.
    const std::function<void()> sight = [&] { set_channel_sight_hook([&](std::uint64_t) { fail(); }); };
    const std::function<void()> audience = [&] {
        set_channel_audience_hook([&](std::uint64_t, const std::set<std::uint64_t>*) { fail(); });
    };
    const std::function<void()> hidden = [&] { set_hidden_channels_read_hook([&](std::uint64_t) { fail(); }); };
    const auto role_seen = sees_through_role(b, 7, "Seer");
    const auto role_removal = [] {
        auto removal = std::make_shared<server_remove_role_request>();
        removal->id = 1;
        removal->role_id = 7;
        return removal;
    };
    const auto role_of_b_removed = [&] {
        auto removal = std::make_shared<user_remove_role_request>();
        removal->id = 1;
        removal->user_id = ids[&b];
        removal->role_id = 7;
        return removal;
    };
    const struct
    {
        const char* name;
        // Straight on the database before b joins: how b sees the channel.
        std::string sees;
        std::function<void()> arm;
        std::function<void()> take;
        std::function<bool(const data&)> is_loss;
        // The room's removal ends its voice itself: only its notice can be lost.
        bool voice_at_stake;
        // b joins as an administrator.
        bool admin = false;
    } cases[] = {
        {"b's membership removed", "", sight, [&] { done_by(a, membership_removal(b)); }, channel_gone, true},
        {"the role that let b see revoked from the channel", role_seen, sight, [&] { revoke(7); }, channel_gone,
         true},
        {"the role that let b see removed", role_seen, sight, [&] { done_by(a, *role_removal()); }, channel_gone, true},
        {"the secret-channel bit taken from the role that let b, the owner, see",
         "DELETE FROM channel_user WHERE user_id = " + b_text + "; UPDATE channel SET owner_id = " + b_text +
             " WHERE id = 1; INSERT INTO role(id, created, name, permissions) VALUES (7, 1, 'Owner', 128);"
             "INSERT INTO user_role(user_id, role_id, created) VALUES (" + b_text + ", 7, 1)",
         sight, [&] { done_by(a, *bits_taken(7)); }, channel_gone, true},
        {"the role that let b see taken from b", role_seen, sight, [&] { done_by(a, *role_of_b_removed()); },
         channel_gone, true},
        {"the channel made secret, b no member",
         "DELETE FROM channel_user WHERE user_id = " + b_text + "; UPDATE channel SET secret = 0 WHERE id = 1",
         audience, [&] { done_by(a, *made_secret()); }, channel_gone, true},
        {"b demoted, seeing the channel by the admin flag alone", "DELETE FROM channel_user WHERE user_id = " + b_text,
         hidden,
         [&] {
             profile(b)->set_admin(false);
             follow_access_reload({user_of(b)});
         },
         channel_gone, true, true},
        {"the room b talks in removed", "", audience, [&] { done_by(a, in_room<room_remove_request>()); }, room_gone,
         false},
    };
    // Every read failing first (the room's removal has no such row: its voice ends anyway), then
    // one read failing right after the commit.
    for (const bool always : {true, false})
        for (const auto& row : cases) {
            if (always && !row.voice_at_stake)
                continue;
            SCOPED_TRACE(std::string(row.name) + (always ? ", every read failing" : ", one read failing"));
            profile(b)->set_admin(row.admin);
            ASSERT_NO_FATAL_FAILURE(b_talks_again(heard_by, pb, row.sees));
            ASSERT_NO_FATAL_FAILURE(udp_ping(listener, heard_by));

            failed = 0;
            failing = always ? -1 : 1;
            row.arm();
            row.take();
            std::vector<std::shared_ptr<data>> to_b;
            if (always) {
                // Out of the voice once the tries are spent; told nothing of the loss.
                EXPECT_TRUE(test::eventually([&] { return !find_room_voice(1).has_participant(ids[&b]); }));
                failing = 0;
                ASSERT_NO_FATAL_FAILURE(heard_until_ping(b, pb, to_b));
                for (const auto& message : to_b)
                    EXPECT_FALSE(message && row.is_loss(*message)) << "b was told of a loss it may not have";
                EXPECT_GE(failed, frame::unread_tries);
            } else {
                EXPECT_TRUE(b_told(pb, row.is_loss)) << "b was never told";
                if (row.voice_at_stake)
                    EXPECT_NO_FATAL_FAILURE(expect_leave_heard(heard_by, ids[&b]));
                EXPECT_EQ(failed, 1);
                EXPECT_FALSE(find_room_voice(1) && find_room_voice(1).has_participant(ids[&b]));
            }
            settle();
            set_channel_sight_hook({});
            set_channel_audience_hook({});
            set_hidden_channels_read_hook({});
            profile(b)->set_admin(false);
            EXPECT_TRUE(logged("error", "database out of reach"));
            ASSERT_NO_FATAL_FAILURE(heard_until_ping(listener, heard_by, to_b));
            role_7_gone();
            execute_sql("UPDATE channel SET owner_id = " + a_text + ", secret = 1 WHERE id = 1");
        }
}


// A lost right to talk whose read (which participants still hold it) fails after its change
// committed: read again a moment later, and the talker leaves the voice. When every try fails,
// every participant who may have lost the right leaves all the same, administrators aside. One
// row per path that can take the right: b talks through role 7, or by the admin flag alone.
TEST_F(room_voice_test, a_lost_voice_right_whose_read_fails_is_read_again_or_ends_the_voice)
{
    udp_peer heard_by(udp_port), pb(udp_port);
    reachable(listener, heard_by);
    reachable(b, pb);
    const std::string b_text = std::to_string(ids[&b]);
    const auto profile = [&](test_client& client) { return user_of(client)->get<user_component>(); };
    struct unhooked
    {
        ~unhooked() { set_voice_right_read_hook({}); }
    } unhook;
    read_outage outage;
    auto& failing = outage.failing;
    auto& failed = outage.failed;
    set_voice_right_read_hook([&](std::uint64_t) { outage.fail(); });
    const std::string no_voice_by_default = "UPDATE role SET permissions = permissions & ~8192 WHERE id = 1";
    const std::string talks_through_role = no_voice_by_default +
                                           "; INSERT INTO role(id, created, name, permissions) VALUES (7, 1, "
                                           "'Talk', 8192); INSERT INTO user_role(user_id, role_id, created) VALUES (" +
                                           b_text + ", 7, 1)";
    const struct
    {
        const char* name;
        std::string sees;
        std::function<void()> take;
        bool admin = false;
    } cases[] = {
        {"the voice bit taken from b's role", talks_through_role, [&] { done_by(a, *bits_taken(7)); }},
        {"b's role removed", talks_through_role,
         [&] {
             server_remove_role_request removal;
             removal.id = 1;
             removal.role_id = 7;
             done_by(a, removal);
         }},
        {"b's role taken from b", talks_through_role,
         [&] {
             user_remove_role_request removal;
             removal.id = 1;
             removal.user_id = ids[&b];
             removal.role_id = 7;
             done_by(a, removal);
         }},
        {"b demoted, talking by the admin flag alone", no_voice_by_default,
         [&] {
             profile(b)->set_admin(false);
             follow_access_reload({user_of(b)});
         },
         true},
    };
    for (const bool always : {true, false})
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(row.name) + (always ? ", every read failing" : ", one read failing"));
            profile(b)->set_admin(row.admin);
            ASSERT_NO_FATAL_FAILURE(b_talks_again(heard_by, pb, row.sees));
            ASSERT_NO_FATAL_FAILURE(udp_ping(listener, heard_by));

            failed = 0;
            failing = always ? -1 : 1;
            row.take();
            if (always) {
                EXPECT_TRUE(test::eventually([&] { return !find_room_voice(1).has_participant(ids[&b]); }));
                EXPECT_GE(failed, frame::unread_tries);
            } else {
                EXPECT_NO_FATAL_FAILURE(expect_leave_heard(heard_by, ids[&b]));
                EXPECT_EQ(failed, 1);
            }
            settle();
            failing = 0;
            EXPECT_FALSE(find_room_voice(1) && find_room_voice(1).has_participant(ids[&b]));
            EXPECT_TRUE(logged("error", "database out of reach"));
            std::vector<std::shared_ptr<data>> heard;
            ASSERT_NO_FATAL_FAILURE(heard_until_ping(listener, heard_by, heard));
            role_7_gone();
            execute_sql("UPDATE role SET permissions = permissions | 8192 WHERE id = 1");
        }
}


// A loss whose read failed is told on a later try as that try reads it: stamped as it goes, so
// that a device which heard newer news of the channel meanwhile keeps it past its next ping;
// and, for a public channel made secret, told only to the users connected at the first try,
// not to one who came while the channel was secret already and never saw it.
TEST_F(room_voice_test, a_loss_told_on_a_later_try_is_stamped_then_and_tells_no_newcomer)
{
    udp_peer pb(udp_port), po(udp_port);
    reachable(b, pb);
    reachable(outsider, po);
    struct unhooked
    {
        ~unhooked()
        {
            set_channel_sight_hook({});
            set_channel_audience_hook({});
        }
    } unhook;
    // What the device heard up to a ping's answer, after what it heard before (`got`): its
    // channel removals, and whether every notify came stamped no older than the one before it.
    const auto heard = [&](test_client& who, udp_peer& peer, int& removals, std::vector<datagram> got = {}) {
        heard_until_ping(who, peer, got);
        bool in_order = true;
        std::uint64_t last = 0;
        for (const auto& d : got) {
            const auto* told = d.message ? dynamic_cast<const data_notify*>(d.message.get()) : nullptr;
            if (!told)
                continue;
            in_order = in_order && told->timestamp >= last;
            last = std::max(last, told->timestamp);
            removals += channel_gone(*d.message) ? 1 : 0;
        }
        return in_order;
    };
    // Past the first wait between two tries (250 ms), with room for a busy machine.
    const auto past_the_retry = std::chrono::milliseconds(2000);

    {
        SCOPED_TRACE("a member removed, added and removed again before the try");
        std::atomic<int> failed{0};
        std::promise<void> heard_second;
        const auto second_heard = heard_second.get_future().share();
        // The first read fails only once b has heard the second removal: the try again comes
        // after it however slow the machine.
        set_channel_sight_hook([&, second_heard](std::uint64_t) {
            if (failed.fetch_add(1) == 0) {
                second_heard.wait_for(20s);
                throw sql_exception("database out of reach");
            }
        });
        done_by(a, membership_removal(b));
        ASSERT_TRUE(test::eventually([&] { return failed.load() >= 1; }));
        channel_add_user_request add;
        add.id = 1;
        add.channel_id = 1;
        add.user_id = ids[&b];
        done_by(a, add);
        done_by(a, membership_removal(b));
        std::vector<datagram> before;
        while (before.empty() || !before.back().message || !channel_gone(*before.back().message)) {
            const auto packet = pb.receive();
            ASSERT_TRUE(packet) << "the second removal is not heard";
            before.push_back({*packet, open(b, *packet)});
        }
        heard_second.set_value();
        std::this_thread::sleep_for(past_the_retry);
        set_channel_sight_hook({});
        int removals = 0;
        EXPECT_TRUE(heard(b, pb, removals, std::move(before))) << "a loss stamped before news b heard first";
        // The second removal, then the first one's, which its later try reads again.
        EXPECT_EQ(removals, 2);
    }
    {
        SCOPED_TRACE("a public channel made secret, a user joining before the try");
        execute_sql("UPDATE channel SET secret = 0 WHERE id = 1");
        std::atomic<int> calls{0};
        std::promise<void> go;
        const auto gone = go.get_future().share();
        set_channel_audience_hook([&, gone](std::uint64_t, const std::set<std::uint64_t>*) {
            const int call = ++calls;
            if (call == 1)
                throw sql_exception("database out of reach");
            if (call == 2)
                gone.wait_for(std::chrono::seconds(20));
        });
        done_by(a, *made_secret());
        ASSERT_TRUE(test::eventually([&] { return calls.load() >= 1; }));
        test_client late;
        // The try again may hold a worker by now.
        ASSERT_NO_FATAL_FAILURE(join_all({{&late, "late"}}, 0, /*written=*/false));
        udp_peer pl(udp_port);
        reachable(late, pl);
        go.set_value();
        std::this_thread::sleep_for(past_the_retry);
        int outsider_told = 0;
        heard(outsider, po, outsider_told);
        EXPECT_EQ(outsider_told, 1) << "the try again did not run";
        int late_told = 0;
        heard(late, pl, late_told);
        EXPECT_EQ(late_told, 0) << "told of a channel it never saw";
    }
}

} // namespace
} // namespace tav
