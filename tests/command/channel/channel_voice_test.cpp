// Whoever loses sight of a channel, or is shut out of the server, leaves the voice of its
// rooms, end to end: the in-process server, the project's client, real UDP sockets. For each
// way of losing sight, a, b and c talk in the channel's room; the administrator's change, or
// the console's reload of its lists, takes the sight from b (or, for the channel's removal,
// from everyone). Then b's voice
// record is gone, a's next packet reaches c and not b, the room's users hear of b's leave,
// and b's device holds the channel's removal (when b lost sight of the channel itself). a, c
// and the listener see every channel as members; the administrator owns them all, but for
// the one b owns.
#include "command/channel/channel_guard.h"
#include "command/command_frame.h"
#include "command/room/room_voice.h"
#include "command/udp_fixture.h"
#include "command/user/user_access_reload.h"
#include "core/async_result.h"
#include "core/clock.h"
#include "core/paths_component.h"
#include "core/strand_component.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/key_hash.h"
#include "crypto/kyber_component.h"
#include "core/permissions.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sqlite/sqlite_connection.h"
#include "db/sqlite/sqlite_maintenance.h"
#include "db/sync_counting_vfs.h"
#include "db/table/channel_access_table.h"
#include "db/table/sql_util_component.h"
#include "message/channel/channel_edit_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/channel/channel_get_response.h"
#include "message/data_response.h"
#include "message/data_status.h"
#include "message/room/room_add_voip_user_data_request.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_voip_users_response.h"
#include "message/room/room_user_notify.h"
#include "message/server/server_edit_request.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/server/server_remove_role_request.h"
#include "message/user/user_data.h"
#include "message/user/user_fieldless_messages.h"
#include "message/voip_data.h"
#include "server/arrival_watch.h"
#include "server/data_notify_list_component.h"
#include "server/device_multimap_component.h"
#include "server/find_room_entity.h"
#include "server/notify.h"
#include "server/presence_queue.h"
#include "server/server_tcp_machine_component.h"
#include "server/sight_losses.h"
#include "server/user_component.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace tav {
namespace {

template <class Response>
std::shared_ptr<Response> ask(test_client& client, const data& request)
{
    return std::dynamic_pointer_cast<Response>(make_data(client.socket->write_read(request.serialize())));
}

// A user request naming the user by id.
template <class Request>
std::string on_user(std::uint64_t user_id)
{
    Request request;
    request.id = 1;
    request.user_id = user_id;
    return request.serialize();
}

template <class Request>
Request in_room(std::uint64_t id)
{
    Request request;
    request.id = 1;
    request.channel_id = id;
    request.room_id = id;
    return request;
}

// How b sees the channel before the change.
enum class sight
{
    member,
    // Through role k00, linked to the channel.
    role,
    public_channel,
    // As its owner, through role k00's secret-channel bit.
    owner,
    // As an administrator alone: no row lets it see the secret channel.
    administrator,
};

class channel_voice_test : public udp_fixture
{
protected:
    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        ASSERT_NO_FATAL_FAILURE(join_all({{&admin, "admin"}, {&a, "a"}, {&b, "b"}, {&c, "c"}, {&listener, "listener"}}));
        execute("UPDATE role SET permissions = permissions | 8192 WHERE id = 1");
        heard_by = std::make_unique<udp_peer>(udp_port);
        reachable(listener, *heard_by);
    }

    void TearDown() override
    {
        // A row that stops early leaves no hook behind.
        set_sight_loss_hook({});
        set_fanout_user_hook({});
        set_presence_send_hook({});
        set_hidden_channels_read_hook({});
        udp_fixture::TearDown();
    }

    static void execute(const std::string& sql)
    {
        sql_connection_proxy lease;
        lease->execute(sql);
    }

    std::string id_of(test_client& client) { return std::to_string(ids[&client]); }

    // Channel and room `id`; b's sight as given (through role `id`00 for sight::role and
    // sight::owner).
    void seed(std::uint64_t id, sight way)
    {
        const std::string k = std::to_string(id);
        execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + k + ", " +
                id_of(way == sight::owner ? b : admin) + ", 1, 'c" + k + "', " +
                (way == sight::public_channel ? "0" : "1") + ")");
        execute("INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (" + k + ", " + k + ", " +
                id_of(admin) + ", 1, 'r" + k + "', 1)");
        for (auto* member : {&a, &c, &listener})
            execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (" + k + ", " + id_of(*member) +
                    ", 1)");
        if (way == sight::member)
            execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (" + k + ", " + id_of(b) + ", 1)");
        if (way == sight::role || way == sight::owner) {
            execute("INSERT INTO role(id, created, name, permissions) VALUES (" + k + "00, 1, 'r" + k + "', " +
                    (way == sight::owner ? "128" : "0") + ")");
            execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + id_of(b) + ", " + k + "00, 1)");
        }
        if (way == sight::role)
            execute("INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + k + ", " + k + "00, 1)");
        if (way == sight::administrator)
            console_lists("admin", "b.txt", user_of(b)->get<user_component>()->get_hash_base58());
    }

    // Writes (or, given no line, deletes) a file of the admin or ban folder, then reloads the
    // two sets as the console's update key does.
    void console_lists(const std::string& folder, const std::string& file, const std::string& line)
    {
        const auto paths = owner->get<paths_component>();
        const auto path = (folder == "admin" ? paths->admin_folder : paths->ban_folder) + "/" + file;
        if (line.empty())
            boost::filesystem::remove(path);
        else
            std::ofstream(path) << line;
        owner->update();
    }

    // The administrator's changes, as requests.
    static std::string made_secret(std::uint64_t channel)
    {
        channel_edit_request request;
        request.id = 1;
        request.channel_id = channel;
        request.name = "unused";
        request.mask = channel_edit_request::mask_secret;
        request.set_flag(channel_edit_request::flag_secret, true);
        return request.serialize();
    }
    static std::string channel_removed(std::uint64_t channel)
    {
        channel_remove_request request;
        request.id = 1;
        request.channel_id = channel;
        return request.serialize();
    }
    static std::string role_removed(std::uint64_t role)
    {
        server_remove_role_request request;
        request.id = 1;
        request.role_id = role;
        return request.serialize();
    }
    static std::string revoke(std::uint64_t channel, std::uint64_t role)
    {
        channel_remove_role_request request;
        request.id = 1;
        request.channel_id = channel;
        request.role_id = role;
        return request.serialize();
    }
    std::string member_removed(std::uint64_t channel)
    {
        channel_remove_user_request request;
        request.id = 1;
        request.channel_id = channel;
        request.user_id = ids[&b];
        return request.serialize();
    }
    std::string taken_from_b(std::uint64_t role)
    {
        user_remove_role_request request;
        request.id = 1;
        request.user_id = ids[&b];
        request.role_id = role;
        return request.serialize();
    }
    static std::string role_bits(std::uint64_t role, std::uint64_t bits)
    {
        server_edit_role_request request;
        request.id = 1;
        request.role_id = role;
        request.mask = server_edit_role_request::mask_permissions;
        request.permissions = bits;
        return request.serialize();
    }

    // The administrator's request, answered with status 0.
    void by_admin(const std::string& request)
    {
        const auto response = std::dynamic_pointer_cast<data_response>(make_data(admin.socket->write_read(request)));
        ASSERT_TRUE(response);
        ASSERT_EQ(response->status, data_status::none);
    }

    void speak(test_client& client, udp_peer& peer, std::uint64_t room, std::string data, std::uint32_t sequence,
               std::uint32_t flags = 0)
    {
        auto request = in_room<room_add_voip_user_data_request>(room);
        request.data = std::move(data);
        request.sequence = sequence;
        request.flags = flags;
        peer.send(seal(client, request.serialize()));
    }

    // Whether the packet is the room's voice: sealed with its key. A peer's port may be one an
    // earlier peer of another client had, so a datagram sealed for that client can land here.
    bool is_room_voice(const std::string& packet) const { return voice_in(key, packet) != nullptr; }

    // The next relayed packet of the room at the peer (see heard_voice).
    std::shared_ptr<voip_data> heard(udp_peer& peer) { return heard_voice(peer, key); }

    // A device that hears notifies over UDP: its key and endpoint, as a join and a ping give.
    void reachable(test_client& client, udp_peer& peer)
    {
        ASSERT_TRUE(client.ping());
        give_key(client);
        udp_ping(client, peer);
    }

    // The participants of the room other than a, as a sees them (the caller is left out).
    std::set<std::uint64_t> others_in(std::uint64_t room)
    {
        const auto listed = ask<room_get_voip_users_response>(a, in_room<room_get_voip_users_request>(room));
        std::set<std::uint64_t> users;
        if (!listed || listed->status != data_status::none)
            return {0};
        for (const auto& user : listed->users)
            users.insert(user->id);
        return users;
    }

    // The leaves of the room the listener hears, until every one of `wanted` has come.
    std::set<std::uint64_t> leaves(std::uint64_t room, const std::set<std::uint64_t>& wanted)
    {
        std::set<std::uint64_t> told;
        for (int i = 0; i < 16 && told != wanted; ++i) {
            const auto packet = heard_by->receive();
            if (!packet)
                break;
            const auto notify = std::dynamic_pointer_cast<room_remove_voip_user_notify>(open(listener, *packet));
            if (notify && notify->room_id == room)
                told.insert(notify->user_id);
        }
        return told;
    }

    // a, b (as client b_client, over `bee`: b's connection unless given) and c join the room's
    // voice; each is heard once, in turn (its own echo says so), so the relay knows where each
    // one is; then b hears a. Leaves `key` the room's.
    void all_talk(std::uint64_t room, udp_peer& pa, udp_peer& pb, udp_peer& pc, test_client* bee = nullptr,
                  std::uint32_t bee_client = b_client)
    {
        test_client& talker = bee ? *bee : b;
        for (auto* joining : {&a, &talker, &c}) {
            auto request = in_room<room_add_voip_user_request>(room);
            request.sender_id = joining == &talker ? bee_client : 0;
            const auto joined = ask<room_add_voip_user_response>(*joining, request);
            ASSERT_TRUE(joined);
            ASSERT_EQ(joined->status, data_status::none);
            key = joined->key;
        }
        speak(a, pa, room, "", 1, room_add_voip_user_data_request::flag_echo);
        ASSERT_TRUE(heard(pa));
        speak(talker, pb, room, "", 1, room_add_voip_user_data_request::flag_echo);
        ASSERT_TRUE(heard(pa));
        ASSERT_TRUE(heard(pb));
        speak(c, pc, room, "", 1, room_add_voip_user_data_request::flag_echo);
        for (auto* peer : {&pa, &pb, &pc})
            ASSERT_TRUE(heard(*peer));
        speak(a, pa, room, "before", 2);
        const auto before = heard(pb);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->data, "before");
        ASSERT_TRUE(heard(pc));
        ASSERT_EQ(others_in(room), (std::set<std::uint64_t>{ids.contains(&talker) ? ids[&talker] : ids[&b], ids[&c]}));
    }

    // The leaves (room, user) among `watched` that the listener hears (other notifies passed
    // over), read until every one of `wanted` has come.
    std::set<std::pair<std::uint64_t, std::uint64_t>>
    leaves_heard(const std::set<std::pair<std::uint64_t, std::uint64_t>>& watched,
                 const std::set<std::pair<std::uint64_t, std::uint64_t>>& wanted)
    {
        std::set<std::pair<std::uint64_t, std::uint64_t>> told;
        for (int i = 0; i < 64 && told != wanted; ++i) {
            const auto packet = heard_by->receive();
            if (!packet)
                break;
            const auto notify = std::dynamic_pointer_cast<room_remove_voip_user_notify>(open(listener, *packet));
            if (notify && watched.contains({notify->room_id, notify->user_id}))
                told.emplace(notify->room_id, notify->user_id);
        }
        return told;
    }

    // Adds to `told` the leaves among `watched` that the listener hears up to the answer of a
    // UDP ping it sends now: everything sent to it before comes first. A row reads so for what
    // should not have come only once the rooms' news is out (news_out).
    void leaves_until_ping(const std::set<std::pair<std::uint64_t, std::uint64_t>>& watched,
                           std::set<std::pair<std::uint64_t, std::uint64_t>>& told)
    {
        std::vector<std::shared_ptr<data>> heard;
        ASSERT_NO_FATAL_FAILURE(heard_until_ping(listener, *heard_by, heard));
        for (const auto& message : heard) {
            const auto notify = std::dynamic_pointer_cast<room_remove_voip_user_notify>(message);
            if (notify && watched.contains({notify->room_id, notify->user_id}))
                told.emplace(notify->room_id, notify->user_id);
        }
    }

    // What a device heard of channel k and its room k.
    struct heard_of
    {
        // The channel's removal, or the removal of the channel or of its room.
        bool channel_removed = false;
        bool removed = false;
        bool b_left = false;
        // A relayed voice packet of the room.
        bool voice = false;
        // A join or leave of the room heard after the room's or the channel's removal.
        bool news_after_removal = false;
    };

    // Reads the datagrams at the device's peer into `heard`, up to the answer of a UDP ping of
    // the device sent now (everything sent to it before comes first), or, given `until`, up to
    // the datagram that sets that flag of `heard` (the removal, b's leave). Notifies are opened
    // with the connection's key, voice with the room's (`key`).
    void listen(test_client& client, udp_peer& peer, std::uint32_t device, std::uint64_t k, heard_of& heard,
                bool heard_of::*until = nullptr)
    {
        if (!until) {
            std::vector<datagram> before;
            ASSERT_NO_FATAL_FAILURE(heard_until_ping(client, peer, before, device));
            for (const auto& one : before)
                note(one, k, heard);
            return;
        }
        for (int i = 0; i < 64 && !(heard.*until); ++i) {
            const auto packet = peer.receive();
            ASSERT_TRUE(packet);
            note({*packet, open(client, *packet)}, k, heard);
        }
        EXPECT_TRUE(heard.*until) << "not heard among the datagrams";
    }

    // Notes in `heard` what the datagram tells of channel k and its room k.
    void note(const datagram& one, std::uint64_t k, heard_of& heard)
    {
        const auto& message = one.message;
        // Not sealed with the connection's key: voice, sealed with the room's, or a datagram
        // sealed for another client.
        if (!message) {
            heard.voice = heard.voice || is_room_voice(one.packet);
            return;
        }
        const auto channel_gone = std::dynamic_pointer_cast<channel_remove_notify>(message);
        const auto room_gone = std::dynamic_pointer_cast<room_remove_notify>(message);
        if (channel_gone && channel_gone->channel_id == k)
            heard.channel_removed = heard.removed = true;
        if (room_gone && room_gone->room_id == k)
            heard.removed = true;
        const auto joined = std::dynamic_pointer_cast<room_add_voip_user_notify>(message);
        const auto left = std::dynamic_pointer_cast<room_remove_voip_user_notify>(message);
        if ((joined && joined->room_id == k) || (left && left->room_id == k)) {
            heard.news_after_removal = heard.news_after_removal || heard.removed;
            heard.b_left = heard.b_left || (left && left->user_id == ids[&b]);
        }
    }

    // The channels whose removal the device's ring holds, collected by a ping over the client's
    // connection; none when the ping is not answered.
    std::optional<std::set<std::uint64_t>> removals_told(test_client& client, std::uint32_t device = 1)
    {
        server_ping_request request;
        request.id = device;
        const auto pinged =
            std::dynamic_pointer_cast<server_ping_response>(make_data(client.socket->write_read(request.serialize())));
        if (!pinged)
            return std::nullopt;
        std::set<std::uint64_t> channels;
        for (const auto& message : pinged->messages)
            if (const auto notify = std::dynamic_pointer_cast<channel_remove_notify>(message))
                channels.insert(notify->channel_id);
        return channels;
    }
    // Whether that ring holds the channel's removal.
    bool told_of_removal(test_client& client, std::uint64_t channel, std::uint32_t device = 1)
    {
        const auto told = removals_told(client, device);
        return told && told->contains(channel);
    }

    // The client b joins the voice as.
    static constexpr std::uint32_t b_client = 9;
    test_client admin, a, b, c, listener;
    std::unique_ptr<udp_peer> heard_by;
    std::string key;
};

TEST_F(channel_voice_test, who_loses_sight_of_a_channel_leaves_the_voice_of_its_rooms)
{
    // How b stands after the change.
    enum class outcome
    {
        // b lost sight of the channel: its device holds the channel's removal.
        lost_sight,
        // b was removed from the server: still served, but told nothing of the channel.
        removed,
        // b is no longer served at all (nothing it sends is answered), or not on the client
        // it talks over: told nothing of the channel.
        shut_out,
    };
    const struct
    {
        const char* name;
        sight way;
        // The administrator's requests before the change.
        std::function<std::vector<std::string>()> before;
        std::function<std::string(std::uint64_t)> change;
        outcome then;
        // The whole channel goes: every participant leaves, the room with it.
        bool removed;
        // The administrator's requests after the row, to serve b again.
        std::function<std::vector<std::string>()> restore;
        // In place of a request, a reload of the console's lists (undo false); then, after the
        // row, what serves b again (undo true).
        std::function<void(std::uint64_t, bool undo)> console;
    } cases[] = {
        {"a member removed", sight::member, {}, [&](std::uint64_t k) { return member_removed(k); },
         outcome::lost_sight, false, {}, {}},
        {"the role revoked from the channel", sight::role, {}, [](std::uint64_t k) { return revoke(k, k * 100); },
         outcome::lost_sight, false, {}, {}},
        {"the role taken from the user", sight::role, {},
         [&](std::uint64_t k) { return taken_from_b(k * 100); }, outcome::lost_sight, false, {}, {}},
        {"the role removed from the server", sight::role, {}, [](std::uint64_t k) { return role_removed(k * 100); },
         outcome::lost_sight, false, {}, {}},
        {"the owner's role cut to the voice bit", sight::owner, {},
         [](std::uint64_t k) { return role_bits(k * 100, permissions::room_voice); }, outcome::lost_sight, false, {},
         {}},
        {"a public channel made secret", sight::public_channel, {}, made_secret, outcome::lost_sight, false, {}, {}},
        {"the user blacklisted", sight::member, {},
         [&](std::uint64_t) { return on_user<user_add_blacklist_request>(ids[&b]); }, outcome::shut_out,
         false, [&] { return std::vector{on_user<user_remove_blacklist_request>(ids[&b])}; }, {}},
        {"the user removed from the server", sight::member, {},
         [&](std::uint64_t) { return on_user<user_remove_request>(ids[&b]); }, outcome::removed, false,
         {}, {}},
        {"the channel removed", sight::member, {}, channel_removed, outcome::lost_sight, true, {}, {}},
        {"the administrator b demoted, seeing the channel through no row", sight::administrator, {}, {},
         outcome::lost_sight, false, {},
         [&](std::uint64_t, bool undo) {
             if (!undo)
                 console_lists("admin", "b.txt", "");
         }},
        // b joined the voice as client 9, which is banned: the record that client holds goes.
        {"the client b talks over banned", sight::member, {}, {}, outcome::shut_out, false, {},
         [&](std::uint64_t, bool undo) { console_lists("ban", "b.txt", undo ? "" : "09000000"); }},
        // Last: the server stays private. The others are whitelisted and keep talking.
        {"the server made private, b not whitelisted", sight::member,
         [&] {
             std::vector<std::string> listed;
             for (auto* kept : {&a, &c, &listener})
                 listed.push_back(on_user<user_add_whitelist_request>(ids[kept]));
             return listed;
         },
         [](std::uint64_t) {
             server_edit_request request;
             request.id = 1;
             request.mask = server_edit_request::mask_secret;
             request.set_flag(server_edit_request::flag_secret, true);
             return request.serialize();
         },
         outcome::shut_out, false, {}, {}},
    };
    std::uint64_t k = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ++k;
        seed(k, row.way);
        udp_peer pa(udp_port), pb(udp_port), pc(udp_port);
        ASSERT_NO_FATAL_FAILURE(all_talk(k, pa, pb, pc));

        if (row.before)
            for (const auto& request : row.before())
                ASSERT_NO_FATAL_FAILURE(by_admin(request));
        if (row.change)
            ASSERT_NO_FATAL_FAILURE(by_admin(row.change(k)));
        else
            ASSERT_NO_FATAL_FAILURE(row.console(k, false));
        settle();

        // b is asked only while it is served: a request of a shut-out user closes its connection.
        if (row.then != outcome::shut_out)
            EXPECT_EQ(told_of_removal(b, k), row.then == outcome::lost_sight);
        if (row.removed) {
            // The channel's removal tells the voice's end: the listener hears of it and of no
            // leave (the next datagram it hears after the removal is a ping's answer). Looked
            // for once every room's news is out (this room's ends with its removal): a later
            // batch of a row before's may still be to come once every worker was free.
            ASSERT_NO_FATAL_FAILURE(news_out());
            bool told = false;
            for (int i = 0; i < 16 && !told; ++i) {
                const auto packet = heard_by->receive();
                ASSERT_TRUE(packet);
                const auto message = open(listener, *packet);
                EXPECT_FALSE(std::dynamic_pointer_cast<room_remove_voip_user_notify>(message));
                const auto notify = std::dynamic_pointer_cast<channel_remove_notify>(message);
                told = notify && notify->channel_id == k;
            }
            EXPECT_TRUE(told);
            udp_ping_first(listener, *heard_by, {key});
            // No room is left to list, even for the administrator.
            const auto listed = ask<room_get_voip_users_response>(admin, in_room<room_get_voip_users_request>(k));
            ASSERT_TRUE(listed);
            EXPECT_EQ(listed->status, data_status::invalid_object);
            speak(a, pa, k, "after", 3);
            // c too hears nothing: the ping's answer is the next datagram at its port.
            udp_ping_first(c, pc, {key});
            // pc closes with the row: c's device collects by ping from now on.
            ASSERT_NO_FATAL_FAILURE(tcp_ping(c));
        } else {
            EXPECT_EQ(leaves(k, {ids[&b]}), std::set<std::uint64_t>{ids[&b]});
            EXPECT_EQ(others_in(k), std::set<std::uint64_t>{ids[&c]});
            speak(a, pa, k, "after", 3);
            const auto after = heard(pc);
            ASSERT_TRUE(after);
            EXPECT_EQ(after->data, "after");
        }
        if (row.then == outcome::shut_out) {
            // The relay sends a packet to every listener at once: c has it, so b's copy would be
            // at b's port by now. Waited for a while longer all the same.
            EXPECT_TRUE(nothing_for(b, pb, 500ms, {key}));
        } else {
            // Every send of that packet was queued before the ping's answer: b's next datagram is
            // the answer, not a's voice.
            udp_ping_first(b, pb, {key});
            // pb closes with the row: b's device collects by ping from now on.
            ASSERT_NO_FATAL_FAILURE(tcp_ping(b));
        }
        EXPECT_EQ(find_room_entity(k) == nullptr, row.removed);
        if (row.restore)
            for (const auto& request : row.restore())
                ASSERT_NO_FATAL_FAILURE(by_admin(request));
        if (row.console)
            ASSERT_NO_FATAL_FAILURE(row.console(k, true));
    }
}

// A public channel made secret ends the voice of every participant its sight no longer admits,
// connected or not: a, b and c talk in its room, then the sweep takes b's device (b's
// connection and voice record stay), so that b is no connected user. After the edit b's record
// is gone, the room hears of b's leave, and a's next packet reaches c and not b.
TEST_F(channel_voice_test, a_channel_made_secret_ends_the_voice_of_a_participant_without_a_device)
{
    seed(1, sight::public_channel);
    udp_peer pa(udp_port), pb(udp_port), pc(udp_port);
    ASSERT_NO_FATAL_FAILURE(all_talk(1, pa, pb, pc));
    sweep_devices_of(b);

    channel_edit_request request;
    request.id = 1;
    request.channel_id = 1;
    request.name = "unused";
    request.mask = channel_edit_request::mask_secret;
    request.set_flag(channel_edit_request::flag_secret, true);
    ASSERT_NO_FATAL_FAILURE(by_admin(request.serialize()));
    settle();

    EXPECT_EQ(leaves(1, {ids[&b]}), std::set<std::uint64_t>{ids[&b]});
    EXPECT_EQ(others_in(1), std::set<std::uint64_t>{ids[&c]});
    speak(a, pa, 1, "after", 3);
    const auto after = heard(pc);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->data, "after");
    // Every send of that packet was queued before the ping's answer: b's next datagram is the
    // answer, not a's voice.
    udp_ping_first(b, pb, {key});
}

// A change of a role (or the admin flag) that takes from b the sight of the channels or the
// right to talk ends b's voice in their rooms, however many hold the role: a, b and c talk in
// the rooms of the first and the last of 25 secret channels; a and c hold a role with the
// voice bit and see the channels as members. After the change b's records are gone, the room
// hears of b's leaves, a's next packets reach c and not b, and b hears of the channels'
// removal only when it lost sight of them.
TEST_F(channel_voice_test, a_role_change_ends_the_voice_it_takes_however_wide_the_role)
{
    constexpr std::uint64_t channels = 25;
    constexpr std::uint64_t voice = permissions::room_voice;
    constexpr std::uint64_t role_one = 483359;
    // 20,000 users beside b to hold a wide role; nobody else sees its channels.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO user(id, "
            "created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key, name) SELECT "
            "1000000 + i, 1, 'd' || i, 'e' || i, 'h' || i, 'H' || i, 'k' || i, 'holder ' || i FROM n");
    execute("INSERT INTO role(id, created, name, permissions) VALUES (50, 1, 'talk', " + std::to_string(voice) + ")");
    for (auto* talking : {&a, &c})
        execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + id_of(*talking) + ", 50, 1)");

    const std::string b_hash = user_of(b)->get<user_component>()->get_hash_base58();
    const struct
    {
        const char* name;
        // 20,000 users hold b's role w besides b.
        bool wide;
        // w is linked to the channels (b sees them through it), or b is their member.
        bool linked;
        std::uint64_t w_bits;
        // Role 1 holds the voice bit.
        bool role_one_voice;
        // b is an administrator until the change.
        bool b_admin;
        std::function<void(std::uint64_t w)> change;
        bool lost_sight;
    } cases[] = {
        {"the wide role removed, b seeing the channels by its links", true, true, 0, true, false,
         [&](std::uint64_t w) { ASSERT_NO_FATAL_FAILURE(by_admin(role_removed(w))); }, true},
        {"the wide role's voice bit cleared", true, true, voice, false, false,
         [&](std::uint64_t w) { ASSERT_NO_FATAL_FAILURE(by_admin(role_bits(w, 0))); }, false},
        {"the wide role with the voice bit removed, b a member of the channels", true, false, voice, false, false,
         [&](std::uint64_t w) { ASSERT_NO_FATAL_FAILURE(by_admin(role_removed(w))); }, false},
        {"the role with the voice bit taken from b", false, false, voice, false, false,
         [&](std::uint64_t w) { ASSERT_NO_FATAL_FAILURE(by_admin(taken_from_b(w))); }, false},
        {"role 1's voice bit cleared", false, false, 0, true, false,
         [&](std::uint64_t) { ASSERT_NO_FATAL_FAILURE(by_admin(role_bits(1, role_one & ~voice))); }, false},
        {"the administrator b demoted, talking by the flag alone", false, false, 0, false, true,
         [&](std::uint64_t) { console_lists("admin", "b.txt", ""); }, false},
    };
    std::uint64_t k = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ++k;
        const std::uint64_t w = 900 + k;
        const std::string role = std::to_string(w);
        execute("UPDATE role SET permissions = " + std::to_string(row.role_one_voice ? role_one : role_one & ~voice) +
                " WHERE id = 1");
        execute("INSERT INTO role(id, created, name, permissions) VALUES (" + role + ", 1, 'w" + role + "', " +
                std::to_string(row.w_bits) + ")");
        execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + id_of(b) + ", " + role + ", 1)");
        if (row.wide)
            execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + role +
                    ", 1 FROM user WHERE id > 1000000");
        if (row.b_admin)
            console_lists("admin", "b.txt", b_hash);
        for (std::uint64_t i = 1; i <= channels; ++i) {
            const std::string id = std::to_string(k * 100 + i);
            execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + id + ", " + id_of(admin) +
                    ", 1, 'c" + id + "', 1)");
            execute("INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (" + id + ", " + id +
                    ", " + id_of(admin) + ", 1, 'r" + id + "', 1)");
            for (auto* member : {&a, &c, &listener, &b})
                if (member != &b || !row.linked)
                    execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (" + id + ", " +
                            id_of(*member) + ", 1)");
            if (row.linked)
                execute("INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + id + ", " + role + ", 1)");
        }
        const std::uint64_t rooms[] = {k * 100 + 1, k * 100 + channels};
        udp_peer pa(udp_port), pb(udp_port), pc(udp_port);
        std::map<std::uint64_t, std::string> keys;
        for (const auto room : rooms) {
            ASSERT_NO_FATAL_FAILURE(all_talk(room, pa, pb, pc));
            keys[room] = key;
        }

        ASSERT_NO_FATAL_FAILURE(row.change(w));
        settle();

        std::set<std::pair<std::uint64_t, std::uint64_t>> wanted;
        for (const auto room : rooms)
            wanted.emplace(room, ids[&b]);
        EXPECT_EQ(leaves_heard(wanted, wanted), wanted);
        for (const auto room : rooms) {
            EXPECT_EQ(others_in(room), std::set<std::uint64_t>{ids[&c]});
            EXPECT_EQ(told_of_removal(b, room), row.lost_sight);
            key = keys[room];
            speak(a, pa, room, "after", 3);
            const auto after = heard(pc);
            ASSERT_TRUE(after);
            EXPECT_EQ(after->data, "after");
        }
        // Every send of those packets was queued before the ping's answer: b's next datagram is
        // the answer, not a's voice.
        udp_ping_first(b, pb, {keys[rooms[0]], keys[rooms[1]]});
        // pb closes with the row: b's device collects by ping from now on.
        ASSERT_NO_FATAL_FAILURE(tcp_ping(b));
    }
}

// Every change of access ends the voice of the clients it shuts out, and of no other: b talks
// over two clients of its own, each on a connection of its own, client 9 in room k and client
// 10 in room k + 500 (each in a channel of its own that b sees as a member), a beside it in both. A ban of client 9 is spared
// while b is whitelisted or an administrator. After the change each record that a client no
// longer served held is gone, its room hears of b's leave and a's next packet no longer
// reaches that client; a record the change leaves served stays, heard by its client.
TEST_F(channel_voice_test, an_access_change_ends_the_voice_of_the_clients_it_shuts_out_and_no_other)
{
    constexpr std::uint32_t other_client = 10;
    const std::string b_hash = user_of(b)->get<user_component>()->get_hash_base58();
    const auto ban_nine = [&](bool on) { console_lists("ban", "b.txt", on ? "09000000" : ""); };
    const struct
    {
        const char* name;
        // Requests of the administrator and console steps before b's clients connect.
        std::function<void()> before;
        std::function<void()> change;
        // Which of b's clients lose their voice.
        bool nine_ends;
        bool ten_ends;
        std::function<void()> after;
    } cases[] = {
        {"b unlisted from the whitelist: client 9's ban bites",
         [&] {
             ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_add_whitelist_request>(ids[&b])));
             ban_nine(true);
         },
         [&] { ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_remove_whitelist_request>(ids[&b]))); }, true, false,
         [&] { ban_nine(false); }},
        {"b blacklisted while whitelisted: the whitelisting still spares client 9",
         [&] {
             ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_add_whitelist_request>(ids[&b])));
             ban_nine(true);
         },
         [&] { ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_add_blacklist_request>(ids[&b]))); }, false, false,
         [&] {
             ban_nine(false);
             ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_remove_blacklist_request>(ids[&b])));
             ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_remove_whitelist_request>(ids[&b])));
         }},
        {"b unlisted from the whitelist while blacklisted: both clients end",
         [&] {
             ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_add_whitelist_request>(ids[&b])));
             ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_add_blacklist_request>(ids[&b])));
         },
         [&] { ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_remove_whitelist_request>(ids[&b]))); }, true, true,
         [&] { ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_remove_blacklist_request>(ids[&b]))); }},
        {"b blacklisted: both clients end", {},
         [&] { ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_add_blacklist_request>(ids[&b]))); }, true, true,
         [&] { ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_remove_blacklist_request>(ids[&b]))); }},
        {"b listed on the whitelist, then unlisted, nothing banned: nothing ends", {},
         [&] {
             ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_add_whitelist_request>(ids[&b])));
             ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_remove_whitelist_request>(ids[&b])));
         },
         false, false, {}},
        {"client 9 banned by the console's reload", {}, [&] { ban_nine(true); }, true, false,
         [&] { ban_nine(false); }},
        {"b demoted by the console's reload: client 9's ban bites",
         [&] {
             console_lists("admin", "b.txt", b_hash);
             ban_nine(true);
         },
         [&] { console_lists("admin", "b.txt", ""); }, true, false, [&] { ban_nine(false); }},
        // Last: the server stays private. The others are whitelisted and keep talking.
        {"the server made private, b not whitelisted: both clients end",
         [&] {
             for (auto* kept : {&a, &c, &listener})
                 ASSERT_NO_FATAL_FAILURE(by_admin(on_user<user_add_whitelist_request>(ids[kept])));
         },
         [&] {
             server_edit_request request;
             request.id = 1;
             request.mask = server_edit_request::mask_secret;
             request.set_flag(server_edit_request::flag_secret, true);
             ASSERT_NO_FATAL_FAILURE(by_admin(request.serialize()));
         },
         true, true, {}},
    };
    std::uint64_t k = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ++k;
        seed(k, sight::member);
        const std::uint64_t other_room = k + 500;
        seed(other_room, sight::member);
        if (row.before)
            ASSERT_NO_FATAL_FAILURE(row.before());

        test_client nine, ten;
        for (auto* client : {&nine, &ten}) {
            client->keys = b.keys;
            client->connect(port);
            ASSERT_EQ(client->handshake(), 0);
        }
        udp_peer pa(udp_port), p9(udp_port), pc(udp_port), pa_other(udp_port), p10(udp_port);
        ASSERT_NO_FATAL_FAILURE(all_talk(k, pa, p9, pc, &nine, b_client));
        const std::string room_key = key;
        for (auto* joining : {&a, &ten}) {
            auto request = in_room<room_add_voip_user_request>(other_room);
            request.sender_id = joining == &ten ? other_client : 0;
            const auto joined = ask<room_add_voip_user_response>(*joining, request);
            ASSERT_TRUE(joined);
            ASSERT_EQ(joined->status, data_status::none);
            key = joined->key;
        }
        const std::string other_key = key;
        speak(a, pa_other, other_room, "", 1, room_add_voip_user_data_request::flag_echo);
        ASSERT_TRUE(heard(pa_other));
        speak(ten, p10, other_room, "", 1, room_add_voip_user_data_request::flag_echo);
        ASSERT_TRUE(heard(p10));
        ASSERT_TRUE(heard(pa_other));
        ASSERT_EQ(others_in(other_room), std::set<std::uint64_t>{ids[&b]});
        // What the listener heard so far is read, so that only the change's leaves follow.
        ASSERT_NO_FATAL_FAILURE(udp_ping(listener, *heard_by));

        ASSERT_NO_FATAL_FAILURE(row.change());

        const struct
        {
            std::uint64_t room;
            const std::string& key;
            test_client& client;
            udp_peer& peer;
            udp_peer& speaker;
            bool ends;
        } rooms[] = {{k, room_key, nine, p9, pa, row.nine_ends}, {other_room, other_key, ten, p10, pa_other, row.ten_ends}};
        // Records of b's clients of the rows before (their connections closed) may end too.
        const std::set<std::pair<std::uint64_t, std::uint64_t>> watched{{k, ids[&b]}, {other_room, ids[&b]}};
        std::set<std::pair<std::uint64_t, std::uint64_t>> wanted;
        for (const auto& room : rooms)
            if (room.ends)
                wanted.emplace(room.room, ids[&b]);
        // The leaves the change ends are heard; then, once the rooms' news is out (a later batch
        // may still be to come once every worker was free), no other leave of b in either room
        // up to the listener's ping: a record the change leaves served is never said to end.
        auto told = leaves_heard(watched, wanted);
        ASSERT_NO_FATAL_FAILURE(news_out());
        ASSERT_NO_FATAL_FAILURE(leaves_until_ping(watched, told));
        EXPECT_EQ(told, wanted);
        const bool b_served = !(row.nine_ends && row.ten_ends);
        for (const auto& room : rooms) {
            SCOPED_TRACE(room.room);
            std::set<std::uint64_t> others{ids[&b]};
            if (room.room == k)
                others.insert(ids[&c]);
            if (room.ends)
                others.erase(ids[&b]);
            EXPECT_EQ(others_in(room.room), others);
            key = room.key;
            speak(a, room.speaker, room.room, "after", 3);
            if (room.room == k) {
                const auto after = heard(pc);
                ASSERT_TRUE(after);
                EXPECT_EQ(after->data, "after");
            }
            if (!room.ends) {
                const auto after = heard(room.peer);
                ASSERT_TRUE(after);
                EXPECT_EQ(after->data, "after");
            } else if (b_served) {
                // Every send of that packet was queued before the ping's answer, which comes first,
                // not the voice of either room. The peer closes with the row: b's device collects
                // by ping from now on.
                udp_ping_first(room.client, room.peer, {room_key, other_key});
                ASSERT_NO_FATAL_FAILURE(tcp_ping(room.client));
            } else {
                // Nothing b sends is answered now: waited for a while instead. Either room's voice
                // counts: the other room's relayed to this peer would be as wrong.
                EXPECT_TRUE(nothing_for(room.client, room.peer, 500ms, {room_key, other_key}));
            }
        }
        if (row.after)
            ASSERT_NO_FATAL_FAILURE(row.after());
    }
}

// A role change that ends voice in a few channels and takes the sight of many ends that voice
// before it asks about any channel in which nothing is at stake: role w opens 12 secret
// channels to b and to 500 other holders (by links, or by w's secret-channel bit on channels b
// owns); b talks in the rooms of the first and the last, a and c beside it; d talks in a room
// of a public channel with the voice bit from w alone (role 1 has none), where the change
// takes it. Each time a channel is asked about, the hook notes whose voice was still there:
// for every channel nobody at stake talks in, none.
TEST_F(channel_voice_test, a_role_change_ends_its_voice_before_asking_about_the_quiet_channels)
{
    constexpr std::uint64_t channels = 12;
    constexpr std::uint64_t voice = permissions::room_voice;
    constexpr std::uint64_t secret_bit = 128;
    test_client d;
    ASSERT_NO_FATAL_FAILURE(join_all({{&d, "d"}}));
    execute("UPDATE role SET permissions = permissions & ~" + std::to_string(voice) + " WHERE id = 1");
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) INSERT INTO user(id, "
            "created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key, name) SELECT "
            "1000000 + i, 1, 'd' || i, 'e' || i, 'h' || i, 'H' || i, 'k' || i, 'holder ' || i FROM n");
    execute("INSERT INTO role(id, created, name, permissions) VALUES (50, 1, 'talk', " + std::to_string(voice) + ")");
    for (auto* talking : {&a, &c})
        execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + id_of(*talking) + ", 50, 1)");

    const auto remove_role = [&](std::uint64_t w) { ASSERT_NO_FATAL_FAILURE(by_admin(role_removed(w))); };
    const auto take_from_b = [&](std::uint64_t w) { ASSERT_NO_FATAL_FAILURE(by_admin(taken_from_b(w))); };
    const struct
    {
        const char* name;
        // b sees the channels through w's links; otherwise b owns them and sees them through
        // w's secret-channel bit.
        bool linked;
        // b talks by role 50 as well, so only the sight it loses ends its voice.
        bool b_keeps_voice;
        // d holds w, and with it the only voice bit d has.
        bool d_holds;
        std::function<void(std::uint64_t w)> change;
    } cases[] = {
        {"the wide role removed", true, true, true, remove_role},
        {"the wide role's voice and secret-channel bits cleared", false, true, true,
         [&](std::uint64_t w) { ASSERT_NO_FATAL_FAILURE(by_admin(role_bits(w, 0))); }},
        {"the role taken from b, its only voice bit", true, false, false, take_from_b},
        {"the role taken from b, who keeps the voice bit", true, true, false, take_from_b},
    };
    std::uint64_t k = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ++k;
        const std::uint64_t w = 900 + k;
        const std::string role = std::to_string(w);
        execute("INSERT INTO role(id, created, name, permissions) VALUES (" + role + ", 1, 'w" + role + "', " +
                std::to_string(voice | (row.linked ? 0 : secret_bit)) + ")");
        execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + role +
                ", 1 FROM user WHERE id > 1000000");
        execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + id_of(b) + ", " + role + ", 1)");
        execute("DELETE FROM user_role WHERE role_id = 50 AND user_id = " + id_of(b));
        if (row.b_keeps_voice)
            execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + id_of(b) + ", 50, 1)");
        execute("DELETE FROM user_role WHERE role_id = 50 AND user_id = " + id_of(d));
        execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + id_of(d) + ", " +
                (row.d_holds ? role : std::string("50")) + ", 1)");
        for (std::uint64_t i = 1; i <= channels; ++i) {
            const std::string id = std::to_string(k * 100 + i);
            execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + id + ", " +
                    id_of(row.linked ? admin : b) + ", 1, 'c" + id + "', 1)");
            execute("INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (" + id + ", " + id +
                    ", " + id_of(admin) + ", 1, 'r" + id + "', 1)");
            for (auto* member : {&a, &c, &listener})
                execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (" + id + ", " +
                        id_of(*member) + ", 1)");
            if (row.linked)
                execute("INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + id + ", " + role + ", 1)");
        }
        const std::uint64_t open_room = k * 100 + 50;
        execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + std::to_string(open_room) +
                ", " + id_of(admin) + ", 1, 'open', 0)");
        execute("INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (" +
                std::to_string(open_room) + ", " + std::to_string(open_room) + ", " + id_of(admin) + ", 1, 'p', 1)");

        const std::uint64_t first = k * 100 + 1, last = k * 100 + channels;
        udp_peer pa(udp_port), pb(udp_port), pc(udp_port), pd(udp_port);
        std::map<std::uint64_t, std::string> keys;
        for (const auto room : {first, last}) {
            ASSERT_NO_FATAL_FAILURE(all_talk(room, pa, pb, pc));
            keys[room] = key;
        }
        ASSERT_NO_FATAL_FAILURE(all_talk(open_room, pa, pd, pc, &d, 0));
        keys[open_room] = key;
        ASSERT_NO_FATAL_FAILURE(udp_ping(listener, *heard_by));

        // Whose voice at stake was still there when each channel was asked about.
        struct asked
        {
            std::uint64_t channel;
            bool b_first;
            bool b_last;
            bool d_open;
        };
        std::mutex lock;
        std::vector<asked> seen;
        set_channel_sight_hook([&](std::uint64_t channel) {
            const asked now{channel, loaded_room_voice(first).has_participant(ids[&b]),
                            loaded_room_voice(last).has_participant(ids[&b]),
                            loaded_room_voice(open_room).has_participant(ids[&d])};
            const std::lock_guard held(lock);
            seen.push_back(now);
        });
        ASSERT_NO_FATAL_FAILURE(row.change(w));
        settle();
        set_channel_sight_hook({});

        std::size_t quiet = 0;
        for (const auto& one : seen) {
            if (one.channel == first || one.channel == last)
                continue;
            SCOPED_TRACE(one.channel);
            ++quiet;
            EXPECT_FALSE(one.b_first);
            EXPECT_FALSE(one.b_last);
            EXPECT_EQ(one.d_open, !row.d_holds);
        }
        EXPECT_EQ(quiet, channels - 2);

        // Then every voice the change ends is gone, the rooms heard of it and the relay passes it by.
        std::set<std::pair<std::uint64_t, std::uint64_t>> wanted{{first, ids[&b]}, {last, ids[&b]}};
        if (row.d_holds)
            wanted.emplace(open_room, ids[&d]);
        EXPECT_EQ(leaves_heard(wanted, wanted), wanted);
        for (const auto room : {first, last}) {
            EXPECT_EQ(others_in(room), std::set<std::uint64_t>{ids[&c]});
            key = keys[room];
            speak(a, pa, room, "after", 3);
            const auto after = heard(pc);
            ASSERT_TRUE(after);
            EXPECT_EQ(after->data, "after");
        }
        std::set<std::uint64_t> still_open{ids[&c]};
        if (!row.d_holds)
            still_open.insert(ids[&d]);
        EXPECT_EQ(others_in(open_room), still_open);
        // Every send of those packets was queued before the pings' answers, which come first,
        // not the voice of any of the rooms. Asked once the rooms' news is out (the joins in the
        // open room included), which b, who sees that room, would otherwise hear once its ping
        // gives its device a port. The peers close with the row: the devices collect by ping
        // from now on.
        ASSERT_NO_FATAL_FAILURE(news_out());
        udp_ping_first(b, pb, {keys[first], keys[last], keys[open_room]});
        ASSERT_NO_FATAL_FAILURE(tcp_ping(b));
        if (row.d_holds) {
            udp_ping_first(d, pd, {keys[first], keys[last], keys[open_room]});
            ASSERT_NO_FATAL_FAILURE(tcp_ping(d));
        }
        execute("DELETE FROM user_role WHERE role_id = " + role);
    }
}

// A wide role removed while more than 32 talkers of each linked channel keep their sight (and
// voice) through a second role, beside 20,000 holders: the voice bit's leaves are told before
// any channel is asked, the talkers are asked by statements restricted to their ids, and no
// channel's whole audience is read. The keepers join the voice as records of the server's own
// (no connection), which is all the checks look at. Two channels are talked in, four are
// quiet. b holds the wide role alone; `bit_only`, a direct member of the first, sees it without
// the role and talks by it alone.
TEST_F(channel_voice_test, a_wide_role_removal_tells_its_leaves_first_and_asks_the_talkers_alone)
{
    constexpr std::uint64_t voice = permissions::room_voice;
    constexpr std::uint64_t first_row = 1000001, bit_only = 1020000;
    execute("UPDATE role SET permissions = permissions & ~" + std::to_string(voice) + " WHERE id = 1");
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO user(id, "
            "created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key, name) SELECT "
            "1000000 + i, 1, 'd' || i, 'e' || i, 'h' || i, 'H' || i, 'k' || i, 'holder ' || i FROM n");
    // Keepers per talked channel: past the 32 asked one by one, and past one statement's ids.
    for (const std::uint64_t keepers : {33u, 300u}) {
        SCOPED_TRACE(keepers);
        // Channels base + 1 and base + 2 are talked in, base + 3 to base + 6 quiet.
        const std::uint64_t base = keepers == 33 ? 700 : 710;
        const std::string w = std::to_string(700 + keepers), k = std::to_string(1700 + keepers);
        execute("INSERT INTO role(id, created, name, permissions) VALUES (" + w + ", 1, 'w" + w + "', " +
                std::to_string(voice) + "), (" + k + ", 1, 'k" + k + "', " + std::to_string(voice) + ")");
        execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + w + ", 1 FROM user WHERE id > 1000000");
        execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + id_of(b) + ", " + w + ", 1)");
        execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + k + ", 1 FROM user WHERE id >= " +
                std::to_string(first_row) + " AND id < " + std::to_string(first_row + keepers));
        for (std::uint64_t channel = base + 1; channel <= base + 6; ++channel) {
            const std::string id = std::to_string(channel);
            execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + id + ", " + id_of(admin) +
                    ", 1, 'c" + id + "', 1);"
                    "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (" + id + ", " + id +
                    ", " + id_of(admin) + ", 1, 'r" + id + "', 1);"
                    "INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + id + ", " + w + ", 1)");
            if (channel <= base + 2)
                execute("INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + id + ", " + k + ", 1)");
        }
        execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (" + std::to_string(base + 1) + ", " + std::to_string(bit_only) +
                ", 1)");

        std::map<std::uint64_t, std::set<std::uint64_t>> talkers;
        const auto record = user_of(c);
        for (const std::uint64_t room : {base + 1, base + 2}) {
            const room_voice found = find_room_voice(room);
            ASSERT_TRUE(found);
            talkers[room] = {ids[&b]};
            for (std::uint64_t i = 0; i < keepers; ++i)
                talkers[room].insert(first_row + i);
            if (room == base + 1)
                talkers[room].insert(bit_only);
            for (const auto id : talkers[room]) {
                std::string key_bytes;
                std::uint64_t key_created = 0;
                ASSERT_TRUE(found.join(record, nullptr, 0, id, static_cast<std::uint64_t>(system_milliseconds()),
                                       key_bytes, key_created));
            }
        }

        // What the fan-out did, in order: a leave told, a channel asked who lost it, a
        // statement asking of a channel's sight (the users asked; none for a whole audience read:
        // the leaves' own fan-outs ask too, of the connected).
        enum class kind
        {
            leave,
            lost,
            sight
        };
        struct event
        {
            kind what;
            std::uint64_t where;
            std::uint64_t user;
            std::optional<std::set<std::uint64_t>> asked;
        };
        std::mutex lock;
        std::vector<event> events;
        set_room_voice_presence_hook([&](const data_notify& notify) {
            if (const auto* left = dynamic_cast<const room_remove_voip_user_notify*>(&notify)) {
                const std::lock_guard held(lock);
                events.push_back({kind::leave, left->room_id, left->user_id, std::nullopt});
            }
        });
        set_channel_audience_hook([&](std::uint64_t channel, const std::set<std::uint64_t>* candidates) {
            const std::lock_guard held(lock);
            events.push_back({kind::sight, channel, 0, candidates ? std::optional(*candidates) : std::nullopt});
        });
        set_channel_sight_hook([&](std::uint64_t channel) {
            const std::lock_guard held(lock);
            events.push_back({kind::lost, channel, 0, std::nullopt});
        });
        ASSERT_NO_FATAL_FAILURE(by_admin(role_removed(std::stoull(w))));
        settle();
        set_room_voice_presence_hook({});
        set_channel_audience_hook({});
        set_channel_sight_hook({});

        const std::lock_guard held(lock);
        const auto first_asked =
            std::find_if(events.begin(), events.end(), [](const event& one) { return one.what == kind::lost; });
        const auto first_quiet = std::find_if(events.begin(), events.end(), [&](const event& one) {
            return one.what == kind::lost && one.where > base + 2;
        });
        std::set<std::uint64_t> may_ask(talkers[base + 1].begin(), talkers[base + 1].end());
        may_ask.insert(talkers[base + 2].begin(), talkers[base + 2].end());
        for (auto* one : {&admin, &a, &b, &c, &listener})
            may_ask.insert(ids[one]);
        std::set<std::pair<std::uint64_t, std::uint64_t>> before_any, before_quiet;
        for (auto it = events.begin(); it != events.end(); ++it) {
            if (it->what == kind::sight) {
                SCOPED_TRACE(it->where);
                // Never a channel's whole audience: the talkers and the connected alone.
                ASSERT_TRUE(it->asked);
                EXPECT_TRUE(std::includes(may_ask.begin(), may_ask.end(), it->asked->begin(), it->asked->end()));
            }
            if (it->what != kind::leave)
                continue;
            if (it < first_asked)
                before_any.emplace(it->where, it->user);
            if (it < first_quiet)
                before_quiet.emplace(it->where, it->user);
        }
        // The voice bit's leaves, b's and bit_only's, before any channel is asked; none of a keeper.
        const std::set<std::pair<std::uint64_t, std::uint64_t>> lost{
            {base + 1, ids[&b]}, {base + 2, ids[&b]}, {base + 1, bit_only}};
        EXPECT_EQ(before_any, lost);
        EXPECT_EQ(before_quiet, lost);
        for (const std::uint64_t room : {base + 1, base + 2}) {
            const auto voice_now = loaded_room_voice(room);
            for (const auto id : talkers[room])
                EXPECT_EQ(voice_now.has_participant(id), id >= first_row && id < first_row + keepers) << id;
        }
        execute("DELETE FROM user_role WHERE role_id = " + k);
    }
}

// A handshake looks at the access sets once more after its entity entered the user map; a
// second connection of the user may have been served meanwhile by what the first look
// decided. Here e is whitelisted, which spares its client 9 from a ban; its first handshake is
// held right after its look, the whitelisting goes (the user map does not hold e yet), and
// once e's entity is in the map a second connection of e joins the voice as client 9. What
// the handshake's second look takes ends that voice, and the room hears of it.
TEST_F(channel_voice_test, a_handshake_that_finds_its_access_narrowed_ends_the_voice_it_no_longer_serves)
{
    constexpr std::uint64_t room = 77;
    execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (77, " + id_of(admin) +
            ", 1, 'open', 0);"
            "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (77, 77, " +
            id_of(admin) + ", 1, 'talk', 1)");
    test_client first, second;
    second.keys = first.keys;
    for (auto* client : {&first, &second})
        client->connect(port);
    const auto& keys = *first.keys;
    const std::string hash = make_key_hash(keys.get<dilithium_component>()->public_key(),
                                           std::string(keys.get<ed25519_component>()->public_key()),
                                           keys.get<kyber_component>()->public_key());
    const auto on_hash = [&](auto request) {
        request.id = 1;
        request.user_hash = hash;
        return request.serialize();
    };
    ASSERT_NO_FATAL_FAILURE(by_admin(on_hash(user_add_whitelist_request{})));
    console_lists("ban", "b.txt", "09000000");
    ASSERT_NO_FATAL_FAILURE(udp_ping(listener, *heard_by));

    std::atomic<bool> unlisted{false}, served{false};
    std::uint64_t e = 0;
    set_user_entry_hook([&] {
        if (unlisted.exchange(true))
            return;
        by_admin(on_hash(user_remove_whitelist_request{}));
        drain_server_strand();
    });
    set_user_entered_hook([&] {
        if (served.exchange(true))
            return;
        ASSERT_EQ(second.handshake(), 0);
        e = machine->get_session(second.socket->session_id)->session_entity->get<user_component>()->id;
        auto request = in_room<room_add_voip_user_request>(room);
        request.sender_id = 9;
        const auto joined = ask<room_add_voip_user_response>(second, request);
        ASSERT_TRUE(joined);
        EXPECT_EQ(joined->status, data_status::none);
    });
    const std::uint8_t shaken = first.handshake();
    set_user_entry_hook({});
    set_user_entered_hook({});
    ASSERT_TRUE(unlisted);
    ASSERT_TRUE(served);
    ASSERT_EQ(shaken, 0);
    ASSERT_NE(e, 0u);
    settle();

    EXPECT_FALSE(loaded_room_voice(room).has_participant(e));
    EXPECT_EQ(leaves(room, {e}), std::set<std::uint64_t>{e});
    console_lists("ban", "b.txt", "");
}

// A change that takes b's sight of channel k, with a second change pipelined behind it on the
// administrator's connection: the first one's fan-out is held (at the hook the row names) until
// the second is answered, so that only what the first change fixed beside its write tells who
// lost sight. b listens on two connections (devices 1 and 2) and talks in room k over the
// first; a, c and the listener are members; d keeps its sight throughout by role k01 (linked)
// and holds every other role at stake (k00, k02). After both changes b's devices hold the
// channel's removal and hear nothing of the room after it, b's voice is gone, a's next packet
// reaches c and not b, the listener hears nothing of the room after its or the channel's
// removal, and d is told nothing unless the channel itself went.
TEST_F(channel_voice_test, a_loss_with_a_change_pipelined_behind_it_tells_whoever_lost_sight)
{
    constexpr std::uint64_t role_one = 483359;
    execute("UPDATE role SET permissions = " + std::to_string(role_one) + " WHERE id = 1");
    test_client d, b2;
    ASSERT_NO_FATAL_FAILURE(join_all({{&d, "d"}}));
    b2.keys = b.keys;
    b2.connect(port);
    ASSERT_EQ(b2.handshake(), 0);

    // Where the first change's fan-out waits: as its loss of channel k is about to be told
    // (before its audience is read, where that was read after the commit), at the first user it
    // looks at (a change whose first notice tells no loss), or, for a room's removal, any news of
    // the room waiting to be sent (the listener's devices hear the removal first).
    enum class hold
    {
        loss,
        fanout,
        presence,
    };
    enum class goes
    {
        nothing,
        channel,
        room,
    };
    using changes = std::function<std::vector<std::string>(std::uint64_t k)>;
    const struct
    {
        const char* name;
        sight way;
        changes both;
        hold at;
        goes gone;
        // Role 1 holds the secret-channel bit, b's role k00 none: b sees the channel it owns
        // through role 1.
        bool role_one_bit;
    } cases[] = {
        {"a revoke, then the role removed", sight::role,
         [&](std::uint64_t k) { return std::vector{revoke(k, k * 100), role_removed(k * 100)}; }, hold::loss,
         goes::nothing, false},
        {"a revoke, then the role taken from b", sight::role,
         [&](std::uint64_t k) { return std::vector{revoke(k, k * 100), taken_from_b(k * 100)}; }, hold::loss,
         goes::nothing, false},
        {"a revoke, then another linked role revoked", sight::role,
         [&](std::uint64_t k) { return std::vector{revoke(k, k * 100), revoke(k, k * 100 + 2)}; }, hold::loss,
         goes::nothing, false},
        {"a membership removed, then the channel", sight::member,
         [&](std::uint64_t k) { return std::vector{member_removed(k), channel_removed(k)}; }, hold::loss,
         goes::channel, false},
        {"the role taken from b, then removed", sight::role,
         [&](std::uint64_t k) { return std::vector{taken_from_b(k * 100), role_removed(k * 100)}; }, hold::fanout,
         goes::nothing, false},
        {"the role removed, then the channel", sight::role,
         [&](std::uint64_t k) { return std::vector{role_removed(k * 100), channel_removed(k)}; }, hold::fanout,
         goes::channel, false},
        {"role 1 loses the secret-channel bit, then b's channel is removed", sight::owner,
         [&](std::uint64_t k) { return std::vector{role_bits(1, role_one), channel_removed(k)}; }, hold::fanout,
         goes::channel, true},
        {"b's role loses the secret-channel bit, then b's channel is removed", sight::owner,
         [&](std::uint64_t k) { return std::vector{role_bits(k * 100, 0), channel_removed(k)}; }, hold::fanout,
         goes::channel, false},
        {"a public channel made secret, then removed", sight::public_channel,
         [&](std::uint64_t k) { return std::vector{made_secret(k), channel_removed(k)}; }, hold::fanout,
         goes::channel, false},
        {"the room removed, then b's membership", sight::member,
         [&](std::uint64_t k) {
             return std::vector{in_room<room_remove_request>(k).serialize(), member_removed(k)};
         },
         hold::presence, goes::room, false},
    };
    std::uint64_t k = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ++k;
        seed(k, row.way);
        const std::string channel = std::to_string(k);
        for (const std::uint64_t role : {k * 100 + 1, k * 100 + 2}) {
            const std::string id = std::to_string(role);
            execute("INSERT INTO role(id, created, name, permissions) VALUES (" + id + ", 1, 'd" + id + "', 0)");
            execute("INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + channel + ", " + id + ", 1)");
        }
        for (std::uint64_t role = k * 100; role <= k * 100 + 2; ++role)
            if (role != k * 100 || row.way == sight::role)
                execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + id_of(d) + ", " +
                        std::to_string(role) + ", 1)");
        if (row.role_one_bit) {
            execute("UPDATE role SET permissions = " + std::to_string(role_one | permissions::secret_channel) +
                    " WHERE id = 1");
            execute("UPDATE role SET permissions = 0 WHERE id = " + channel + "00");
        }
        udp_peer pa(udp_port), pb(udp_port), pc(udp_port), pb2(udp_port);
        ASSERT_NO_FATAL_FAILURE(all_talk(k, pa, pb, pc));
        ASSERT_NO_FATAL_FAILURE(listening(b, pb));
        ASSERT_NO_FATAL_FAILURE(listening(b2, pb2, 2));
        // Nothing of the set-up is left to reach a hook, the joins' news included (a later batch
        // of it may still be to come once every worker was free), nor to reach the listener
        // after its ping: what it hears from here on is the changes'.
        ASSERT_NO_FATAL_FAILURE(news_out());
        ASSERT_NO_FATAL_FAILURE(udp_ping(listener, *heard_by));

        const auto gate = std::make_shared<first_held>();
        switch (row.at) {
        case hold::loss:
            set_sight_loss_hook([gate, k](const data_notify& notify) {
                if (const auto* lost = dynamic_cast<const channel_remove_notify*>(&notify); lost && lost->channel_id == k)
                    gate->hold();
            });
            break;
        case hold::fanout:
            // Not on the server strand, whose changes walk the connected too.
            set_fanout_user_hook([gate, strands = owner->get<strand_component>()](std::uint64_t) {
                if (!strands->get_strand().running_in_this_thread())
                    gate->hold();
            });
            break;
        case hold::presence:
            set_presence_send_hook([gate, k](const data_notify& notify) {
                if (const auto* news = dynamic_cast<const room_user_notify*>(&notify); news && news->room_id == k)
                    gate->hold();
            });
            break;
        }
        const auto answers = admin.pipelined(row.both(k));
        heard_of at_listener;
        // The race is made: the first change's fan-out waits until the second is answered (for
        // a room's removal, the listener heard of it while any news of the room waits).
        if (row.at == hold::presence)
            ASSERT_NO_FATAL_FAILURE(listen(listener, *heard_by, 1, k, at_listener, &heard_of::removed));
        else
            EXPECT_TRUE(test::eventually([&] { return gate->held(); }));
        gate->open();
        set_sight_loss_hook({});
        set_fanout_user_hook({});
        set_presence_send_hook({});
        for (const auto& answer : answers) {
            const auto response = std::dynamic_pointer_cast<data_response>(answer);
            ASSERT_TRUE(response);
            EXPECT_EQ(response->status, data_status::none);
        }
        // The listener hears b's leave where the channel stays (it may go out in a later batch
        // of the room's news); then, once the room's news is out, the devices are heard up to
        // their pings' answers for anything of the room after its removal.
        if (row.gone == goes::nothing)
            ASSERT_NO_FATAL_FAILURE(listen(listener, *heard_by, 1, k, at_listener, &heard_of::b_left));
        ASSERT_NO_FATAL_FAILURE(news_out());

        speak(a, pa, k, "after", 3);
        if (row.gone == goes::nothing) {
            const auto after = heard(pc);
            ASSERT_TRUE(after);
            EXPECT_EQ(after->data, "after");
            EXPECT_EQ(others_in(k), std::set<std::uint64_t>{ids[&c]});
        }
        // Each of b's devices holds the channel's removal and hears nothing of it after; the
        // ping's answer comes after a's packet would have.
        const struct
        {
            test_client& client;
            udp_peer& peer;
            std::uint32_t device;
        } devices[] = {{b, pb, 1}, {b2, pb2, 2}};
        for (const auto& device : devices) {
            SCOPED_TRACE(device.device);
            heard_of at_b;
            ASSERT_NO_FATAL_FAILURE(listen(device.client, device.peer, device.device, k, at_b));
            EXPECT_TRUE(at_b.channel_removed);
            EXPECT_FALSE(at_b.voice);
            EXPECT_FALSE(at_b.news_after_removal);
            // The peer closes with the row: the device collects by ping from now on.
            ASSERT_NO_FATAL_FAILURE(tcp_ping(device.client, device.device));
        }
        ASSERT_NO_FATAL_FAILURE(listen(listener, *heard_by, 1, k, at_listener));
        EXPECT_FALSE(at_listener.news_after_removal);
        if (row.gone == goes::nothing)
            EXPECT_TRUE(at_listener.b_left);
        EXPECT_EQ(told_of_removal(d, k), row.gone == goes::channel);
        if (row.role_one_bit)
            execute("UPDATE role SET permissions = " + std::to_string(role_one) + " WHERE id = 1");
    }
}

// A talker keeps talking while b loses sight of the channel, by its membership's removal, by
// its role's revoke, or by a change whose notice finds the channel removed right behind it:
// once b's device holds the channel's removal, none of the room's voice reaches it. a speaks from a thread of its own, so that its packets cross the change; each
// way is tried over several channels, since one crossing is a matter of timing.
TEST_F(channel_voice_test, no_voice_of_a_channel_reaches_a_device_after_its_loss_notice)
{
    // Where the first change's notice goes after the second removed the channel, its rooms are
    // found among the rooms in voice, the rows being gone.
    const struct
    {
        const char* name;
        sight way;
        std::function<std::vector<std::string>(std::uint64_t)> changes;
    } ways[] = {
        {"a membership removed", sight::member, [&](std::uint64_t k) { return std::vector{member_removed(k)}; }},
        {"a role revoked", sight::role, [&](std::uint64_t k) { return std::vector{revoke(k, k * 100)}; }},
        {"a public channel made secret, then removed", sight::public_channel,
         [](std::uint64_t k) { return std::vector{made_secret(k), channel_removed(k)}; }},
        {"b's role loses the secret-channel bit, then b's channel is removed", sight::owner,
         [](std::uint64_t k) { return std::vector{role_bits(k * 100, 0), channel_removed(k)}; }},
    };
    constexpr int tries = 12;
    std::uint64_t k = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        int voice_after = 0;
        for (int round = 0; round < tries; ++round) {
            ++k;
            seed(k, way.way);
            udp_peer pa(udp_port), pb(udp_port), pc(udp_port);
            ASSERT_NO_FATAL_FAILURE(all_talk(k, pa, pb, pc));
            ASSERT_NO_FATAL_FAILURE(listening(b, pb));
            ASSERT_NO_FATAL_FAILURE(udp_ping(b, pb));
            std::atomic<bool> talking{true};
            std::thread talker([&, k] {
                for (std::uint32_t sequence = 10; talking; ++sequence) {
                    speak(a, pa, k, "on", sequence);
                    std::this_thread::sleep_for(100us);
                }
            });
            auto answers = test::run_async([&] { return admin.pipelined(way.changes(k)); });
            // Read in the order sent, up to the removal, then a while past it. Read while the
            // changes run: a's packets, left unread that long on a busy machine, would fill b's
            // socket and crowd out the removal itself.
            bool removed = false;
            const auto until = std::chrono::steady_clock::now() + 20s;
            for (int after = 0; after < 4096 && std::chrono::steady_clock::now() < until; after += removed) {
                const auto packet = pb.receive(removed ? 50ms : 20s);
                if (!packet)
                    break;
                const auto message = open(b, *packet);
                if (!message) {
                    if (removed && is_room_voice(*packet))
                        ++voice_after;
                    continue;
                }
                if (const auto gone = std::dynamic_pointer_cast<channel_remove_notify>(message))
                    removed = removed || gone->channel_id == k;
            }
            talking = false;
            talker.join();
            for (const auto& answer : answers.get()) {
                const auto response = std::dynamic_pointer_cast<data_response>(answer);
                ASSERT_TRUE(response);
                EXPECT_EQ(response->status, data_status::none);
            }
            EXPECT_TRUE(removed);
            // pb closes with the round: b's device collects by ping from now on.
            ASSERT_NO_FATAL_FAILURE(tcp_ping(b));
        }
        EXPECT_EQ(voice_after, 0);
    }
}

// A change whose own rows name more users than half the connected devices fixes whom it may
// cost sight among the users connected or talking when it walks them. b, on connections that
// hold no device at the walk (its devices swept), arrives while the change is held right after
// that walk (at the first user it shows the fan-out user hook on the server strand): it joins
// as a device, reads the channel or joins its voice, all before the commit. Once the change is
// answered b is out of the voice and each of its devices holds the channel's removal. Whoever
// arrives is asked before its requests during the change: a join under way at the walk (held
// after its checks) came before any ask and lands before the commit, and b's second connection,
// which reads while the ask of its first is held until the change is answered, is asked on its
// own. Every change walks the connected: 20 users beside b hold
// each role at stake and own a secret channel each, and the channel's own rows name more users
// than half the four devices connected.
class channel_arrival_test : public channel_voice_test
{
protected:
    // A held change, a held join or ask, and the arrival's requests at once.
    channel_arrival_test() { worker_threads = 4; }

    // Sends the administrator's change and returns once it is held on the server strand at the
    // first user its walk of the connected looks at: `walked` opened lets it go on.
    void send_held_at_its_walk(const std::string& change, const std::shared_ptr<first_held>& walked)
    {
        set_fanout_user_hook([walked, strands = owner->get<strand_component>()](std::uint64_t) {
            if (strands->get_strand().running_in_this_thread())
                walked->hold();
        });
        admin.socket->write(change);
        ASSERT_TRUE(test::eventually([&] { return walked->held(); }));
    }

    // a's text in room k, answered 0.
    void post_text(std::uint64_t k, std::uint64_t timestamp, const std::string& body)
    {
        auto text = in_room<room_add_text_request>(k);
        text.timestamp = timestamp;
        text.text = body;
        const auto posted = ask<data_response>(a, text);
        ASSERT_TRUE(posted);
        ASSERT_EQ(posted->status, data_status::none);
    }

    // `count` users no client is, from 1000001 (a client that handshakes later gets a higher id):
    // enough holders of a role that a change of it walks the connected. With `channels`, each
    // owns a secret channel of its own, from 10001: enough owners too.
    static void seed_holders(bool channels, int count = 20)
    {
        const auto last = std::to_string(1000000 + count);
        execute("WITH RECURSIVE n(i) AS (SELECT 1000001 UNION ALL SELECT i + 1 FROM n WHERE i < " + last +
                ") INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, "
                "kyber_public_key, name) SELECT i, 1, 'd' || i, 'e' || i, 'h' || i, 'H' || i, 'k' || i, 'holder ' "
                "|| i FROM n");
        if (channels)
            execute("INSERT INTO channel(id, owner_id, created, name, secret) SELECT id - 990000, id, 1, 'o' || id, "
                    "1 FROM user WHERE id BETWEEN 1000001 AND " + last);
    }

    // The changes that walk the connected when the holders of role k00 are the 20 and b, each
    // taking b's sight of channel k, seeded as `way`.
    struct wide_change
    {
        const char* name;
        const char* command;
        sight way;
        std::function<std::string(std::uint64_t k)> change;
    };
    static std::vector<wide_change> wide_changes()
    {
        return {
            {"the role removed", "server_remove_role_command", sight::role,
             [](std::uint64_t k) { return role_removed(k * 100); }},
            {"the role revoked", "channel_remove_role_command", sight::role,
             [](std::uint64_t k) { return revoke(k, k * 100); }},
            {"the role loses the secret-channel bit", "server_edit_role_command", sight::owner,
             [](std::uint64_t k) { return role_bits(k * 100, 0); }},
            {"the channel removed", "channel_remove_command", sight::role, channel_removed},
        };
    }

    void TearDown() override
    {
        set_room_voice_join_hook({});
        arrival_watch::set_asked_hook({});
        arrival_watch::set_asking_hook({});
        arrival_watch::set_closing_hook({});
        frame::set_committing_hook({});
        frame::set_commit_hook({});
        set_sight_ask_hook({});
        set_sight_read_hook({});
        channel_voice_test::TearDown();
    }
};

TEST_F(channel_arrival_test, whoever_arrives_during_a_change_that_walks_the_connected_is_asked_too)
{
    constexpr std::uint64_t role_one = 483359;
    execute("UPDATE role SET permissions = " + std::to_string(role_one) + " WHERE id = 1");
    seed_holders(/*channels=*/true);
    test_client b2;
    b2.keys = b.keys;
    b2.connect(port);
    ASSERT_EQ(b2.handshake(), 0);

    const auto joined_as = [](test_client& client, std::uint32_t device) {
        server_join_request join;
        join.id = device;
        join.name = "b";
        const auto answer =
            std::dynamic_pointer_cast<server_join_response>(make_data(client.socket->write_read(join.serialize())));
        return answer && answer->user;
    };
    const auto read_channel = [](test_client& client, std::uint64_t k) {
        channel_get_request get;
        get.id = 1;
        get.channel_id = k;
        const auto got = ask<channel_get_response>(client, get);
        return got ? got->status : data_status::exception;
    };
    const auto join_voice = [](test_client& client, std::uint64_t k) {
        const auto joined = ask<room_add_voip_user_response>(client, in_room<room_add_voip_user_request>(k));
        return joined ? joined->status : data_status::exception;
    };
    const struct
    {
        const char* name;
        sight way;
        // Role 1 holds the secret-channel bit, b's role k00 none: b sees the channel it owns
        // through role 1.
        bool role_one_bit;
        std::function<std::string(std::uint64_t k)> change;
        // The whole channel goes: its voice ends with it, whoever joined.
        bool removed;
    } changes[] = {
        {"the role removed", sight::role, false, [](std::uint64_t k) { return role_removed(k * 100); }, false},
        {"b's role with the secret-channel bit removed", sight::owner, false,
         [](std::uint64_t k) { return role_removed(k * 100); }, false},
        {"the role revoked", sight::role, false, [](std::uint64_t k) { return revoke(k, k * 100); }, false},
        {"b's role loses the secret-channel bit", sight::owner, false,
         [](std::uint64_t k) { return role_bits(k * 100, 0); }, false},
        {"role 1 loses the secret-channel bit", sight::owner, true, [](std::uint64_t) { return role_bits(1, role_one); },
         false},
        {"the channel removed", sight::member, false, channel_removed, true},
    };
    enum class arrival
    {
        device_joins_voice,
        second_device_reads,
        no_device_joins_voice,
        join_under_way,
        second_asks_while_the_first_is_held,
    };
    const struct
    {
        const char* name;
        arrival how;
    } arrivals[] = {
        {"b joins as a device, reads the channel and joins its voice", arrival::device_joins_voice},
        {"b joins on two connections and reads the channel on the second", arrival::second_device_reads},
        {"b, with no device, reads the channel and joins its voice", arrival::no_device_joins_voice},
        {"b, with no device, joins the voice after its checks passed before the walk", arrival::join_under_way},
        {"b's first connection is asked until the change is answered, the second reads meanwhile",
         arrival::second_asks_while_the_first_is_held},
    };
    std::uint64_t k = 0;
    for (const auto& change : changes) {
        for (const auto& [name, how] : arrivals) {
            // A channel's removal ends the voice of whoever joined it, and b holds no device to tell.
            if (change.removed && (how == arrival::no_device_joins_voice || how == arrival::join_under_way))
                continue;
            SCOPED_TRACE(std::string(change.name) + ": " + name);
            ++k;
            seed(k, change.way);
            if (change.way != sight::member)
                execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + std::to_string(k * 100) +
                        ", 1 FROM user WHERE id > 1000000");
            if (change.role_one_bit) {
                execute("UPDATE role SET permissions = " + std::to_string(role_one | permissions::secret_channel) +
                        " WHERE id = 1");
                execute("UPDATE role SET permissions = 0 WHERE id = " + std::to_string(k * 100));
            }
            // b holds no device and no voice (a row that failed would leave it talking, so walked).
            sweep_devices_of(b);
            leave_server_voice([&](std::uint64_t user_id, const room_voip_session&) { return user_id == ids[&b]; });
            settle();

            const auto joining = std::make_shared<first_held>();
            if (how == arrival::join_under_way) {
                set_room_voice_join_hook([joining] { joining->hold(); });
                b.socket->write(in_room<room_add_voip_user_request>(k).serialize());
                ASSERT_TRUE(test::eventually([&] { return joining->held(); }));
            }
            const auto walked = std::make_shared<first_held>();
            ASSERT_NO_FATAL_FAILURE(send_held_at_its_walk(change.change(k), walked));

            const auto asked = std::make_shared<first_held>();
            switch (how) {
            case arrival::device_joins_voice:
                ASSERT_TRUE(joined_as(b, 1));
                ASSERT_EQ(read_channel(b, k), data_status::none);
                ASSERT_EQ(join_voice(b, k), data_status::none);
                break;
            case arrival::second_device_reads:
                ASSERT_TRUE(joined_as(b, 1));
                ASSERT_TRUE(joined_as(b2, 2));
                ASSERT_EQ(read_channel(b2, k), data_status::none);
                break;
            case arrival::no_device_joins_voice:
                ASSERT_EQ(read_channel(b, k), data_status::none);
                ASSERT_EQ(join_voice(b, k), data_status::none);
                break;
            case arrival::join_under_way: {
                joining->open();
                set_room_voice_join_hook({});
                const auto joined = std::dynamic_pointer_cast<room_add_voip_user_response>(make_data(b.socket->read()));
                ASSERT_TRUE(joined);
                ASSERT_EQ(joined->status, data_status::none);
                break;
            }
            case arrival::second_asks_while_the_first_is_held: {
                arrival_watch::set_asked_hook([asked, id = ids[&b]](std::uint64_t user_id) {
                    if (user_id == id)
                        asked->hold();
                });
                server_join_request join;
                join.id = 1;
                join.name = "b";
                b.socket->write(join.serialize());
                // Within the change's hold (20 s at most), whether or not b is asked.
                EXPECT_TRUE(test::eventually([&] { return asked->held(); }, 10s));
                ASSERT_TRUE(joined_as(b2, 2));
                ASSERT_EQ(read_channel(b2, k), data_status::none);
                break;
            }
            }
            walked->open();
            set_fanout_user_hook({});
            const auto answer = std::dynamic_pointer_cast<data_response>(make_data(admin.socket->read()));
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, data_status::none);
            if (how == arrival::second_asks_while_the_first_is_held) {
                // The change closed its watch by now: the first ask ends after it.
                drain_server_strand();
                asked->open();
                arrival_watch::set_asked_hook({});
                ASSERT_TRUE(std::dynamic_pointer_cast<server_join_response>(make_data(b.socket->read())));
            }
            settle();

            if (how == arrival::device_joins_voice || how == arrival::no_device_joins_voice ||
                how == arrival::join_under_way) {
                const auto voice = loaded_room_voice(k);
                EXPECT_FALSE(voice && voice.has_participant(ids[&b]));
            }
            if (how == arrival::device_joins_voice || how == arrival::second_device_reads)
                EXPECT_TRUE(told_of_removal(b, k));
            if (how == arrival::second_device_reads || how == arrival::second_asks_while_the_first_is_held)
                EXPECT_TRUE(told_of_removal(b2, k, 2));
            if (change.role_one_bit)
                execute("UPDATE role SET permissions = " + std::to_string(role_one) + " WHERE id = 1");
        }
    }
}

// A device that enters the maps after a wide change's walk, which no request of its user asks
// about once there: one made by a ping over UDP, whose ask at its entry answers before the
// commit, is held past the change's answer, or reads after the commit and answers before the
// change closes its watch; and one whose join passed the request loop before the change opened
// its watch and entered the maps after the walk (held on the device maps, as a worker preempted
// there would). b is connected with no device. A text of the
// channel's room, committed before the change and read once the device is there, lands in its
// ring before the commit; once the change is answered b's device holds the channel's removal too.
TEST_F(channel_arrival_test, a_device_that_enters_after_a_changes_walk_is_told)
{
    seed_holders(/*channels=*/true);
    enum class arrival
    {
        udp_ping,
        join_across_the_walk,
        udp_ping_asked_past_the_answer,
        udp_ping_asked_after_the_commit,
    };
    udp_peer pb(udp_port);
    std::uint64_t k = 0;
    const std::map<arrival, std::string> named{{arrival::udp_ping, "a ping"},
                                               {arrival::join_across_the_walk, "a join"},
                                               {arrival::udp_ping_asked_past_the_answer, "a ping asked late"},
                                               {arrival::udp_ping_asked_after_the_commit, "a ping read after the commit"}};
    for (const auto& [how, way] : named)
        for (const auto& change : wide_changes()) {
            SCOPED_TRACE(std::string(change.name) + ", " + way);
            ++k;
            seed(k, change.way);
            execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + std::to_string(k * 100) +
                    ", 1 FROM user WHERE id > 1000000");
            sweep_devices_of(b);
            settle();

            const auto read_held = std::make_shared<first_held>();
            set_sight_ask_hook([read_held, k](const data_notify& news) {
                if (const auto* text = dynamic_cast<const room_add_text_notify*>(&news); text && text->room_id == k)
                    read_held->hold();
            });
            ASSERT_NO_FATAL_FAILURE(post_text(k, 1000 + k, "before the change"));
            ASSERT_TRUE(test::eventually([&] { return read_held->held(); }));

            // The join passes the request loop while no watch is open, then waits for the device
            // maps, which the walk reads beside this hold.
            std::optional<std::shared_lock<std::shared_mutex>> maps_held;
            const std::string joining = "b joining " + std::to_string(k);
            const auto ask_held = std::make_shared<first_held>();
            const auto hold_ask = [ask_held, id = ids[&b]](std::uint64_t user_id) {
                if (user_id == id)
                    ask_held->hold();
            };
            if (how == arrival::udp_ping_asked_past_the_answer)
                arrival_watch::set_asked_hook(hold_ask);
            if (how == arrival::udp_ping_asked_after_the_commit)
                arrival_watch::set_asking_hook(hold_ask);
            if (how == arrival::join_across_the_walk) {
                maps_held.emplace(owner->get<device_multimap_component>()->read_lock());
                server_join_request join;
                join.id = 1;
                join.name = joining;
                b.socket->write(join.serialize());
                const auto profile = user_of(b)->get<user_component>();
                ASSERT_TRUE(test::eventually([&] { return profile->get_name() == joining; }));
            }
            const auto walked = std::make_shared<first_held>();
            ASSERT_NO_FATAL_FAILURE(send_held_at_its_walk(change.change(k), walked));
            if (how == arrival::udp_ping) {
                ASSERT_NO_FATAL_FAILURE(udp_ping(b, pb));
            } else if (how == arrival::join_across_the_walk) {
                maps_held.reset();
                ASSERT_TRUE(std::dynamic_pointer_cast<server_join_response>(make_data(b.socket->read())));
            } else {
                pb.send(seal(b, ping_frame(0, 0, 1)));
                ASSERT_TRUE(test::eventually([&] { return ask_held->held(); }));
                // Entered: the ping's ask waits.
                ASSERT_TRUE(test::eventually([&] { return device_of(b) != nullptr; }));
            }
            read_held->open();
            set_sight_ask_hook({});
            // The text is b's before the commit.
            ASSERT_TRUE(test::eventually([&] {
                const auto device = device_of(b);
                const auto ring = device ? device->get<data_notify_list_component>() : nullptr;
                if (!ring)
                    return false;
                auto lock = ring->read_lock();
                return !ring->empty();
            }));
            // Committed, the change is held before it closes its watch while the ask reads what
            // the commit left and answers.
            const auto closing = std::make_shared<first_held>();
            if (how == arrival::udp_ping_asked_after_the_commit)
                arrival_watch::set_closing_hook([closing] { closing->hold(); });
            walked->open();
            set_fanout_user_hook({});
            if (how == arrival::udp_ping_asked_after_the_commit) {
                ASSERT_TRUE(test::eventually([&] { return closing->held(); }));
                ask_held->open();
                arrival_watch::set_asking_hook({});
                std::vector<datagram> heard;
                ASSERT_NO_FATAL_FAILURE(heard_until_answer(b, pb, heard));
                closing->open();
                arrival_watch::set_closing_hook({});
            }
            const auto answer = std::dynamic_pointer_cast<data_response>(make_data(admin.socket->read()));
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, data_status::none);
            if (how == arrival::udp_ping_asked_past_the_answer) {
                ask_held->open();
                arrival_watch::set_asked_hook({});
                std::vector<datagram> heard;
                ASSERT_NO_FATAL_FAILURE(heard_until_answer(b, pb, heard));
            }
            settle();
            EXPECT_TRUE(told_of_removal(b, k));
        }
}

// A device of b, who never saw the channel, enters after a wide change's walk (a ping over UDP).
// Its ask reads before the commit and answers once the change wrote what it takes, before it
// commits (as during the delete of a large role's holdings), or its answer is kept only once the
// change committed; or its ask reads only once the change closed its watch, and the change asks
// about b itself before it commits. b is not told of a loss it did not have.
TEST_F(channel_arrival_test, a_device_that_never_saw_what_a_change_takes_is_not_told)
{
    seed_holders(/*channels=*/true);
    enum class asked
    {
        answered_while_written,
        kept_once_committed,
        only_once_closed,
    };
    const std::map<asked, std::string> named{{asked::answered_while_written, "answered while written, not committed"},
                                             {asked::kept_once_committed, "read before the commit, kept once committed"},
                                             {asked::only_once_closed, "read once the change closed"}};
    udp_peer pb(udp_port);
    std::uint64_t k = 0;
    for (const auto& [when, way] : named)
        for (const auto& change : wide_changes()) {
            SCOPED_TRACE(std::string(change.name) + ", " + way);
            ++k;
            seed(k, change.way);
            const auto role = std::to_string(k * 100);
            execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + role +
                    ", 1 FROM user WHERE id > 1000000");
            // b holds no role that shows it the channel: it never saw it.
            execute("DELETE FROM user_role WHERE role_id = " + role + " AND user_id = " + id_of(b));
            sweep_devices_of(b);
            settle();

            const auto ask_held = std::make_shared<first_held>();
            const auto hold_ask = [ask_held, id = ids[&b]](std::uint64_t user_id) {
                if (user_id == id)
                    ask_held->hold();
            };
            if (when == asked::only_once_closed)
                arrival_watch::set_asking_hook(hold_ask);
            else
                arrival_watch::set_asked_hook(hold_ask);
            const auto walked = std::make_shared<first_held>();
            ASSERT_NO_FATAL_FAILURE(send_held_at_its_walk(change.change(k), walked));
            pb.send(seal(b, ping_frame(0, 0, 1)));
            ASSERT_TRUE(test::eventually([&] { return ask_held->held(); }));
            ASSERT_TRUE(test::eventually([&] { return device_of(b) != nullptr; }));
            const auto change_held = std::make_shared<first_held>();
            if (when == asked::answered_while_written)
                frame::set_committing_hook([change_held](const char*) { change_held->hold(); });
            if (when == asked::kept_once_committed)
                arrival_watch::set_closing_hook([change_held] { change_held->hold(); });
            walked->open();
            set_fanout_user_hook({});
            if (when != asked::only_once_closed)
                ASSERT_TRUE(test::eventually([&] { return change_held->held(); }));
            else {
                const auto answer = std::dynamic_pointer_cast<data_response>(make_data(admin.socket->read()));
                ASSERT_TRUE(answer);
                EXPECT_EQ(answer->status, data_status::none);
            }
            ask_held->open();
            arrival_watch::set_asked_hook({});
            arrival_watch::set_asking_hook({});
            std::vector<datagram> heard;
            ASSERT_NO_FATAL_FAILURE(heard_until_answer(b, pb, heard));
            if (when != asked::only_once_closed) {
                change_held->open();
                frame::set_committing_hook({});
                arrival_watch::set_closing_hook({});
                const auto answer = std::dynamic_pointer_cast<data_response>(make_data(admin.socket->read()));
                ASSERT_TRUE(answer);
                EXPECT_EQ(answer->status, data_status::none);
            }
            settle();
            EXPECT_FALSE(told_of_removal(b, k));
        }
}

// Users whose device enters after a wide change's walk while its commit is under way: held as
// the commit begins (as while a large role's deleted holdings are written out, or the log's
// checkpoint runs), or committed and held before the watch closes. Each asks as its device enters: a ping over
// UDP, a join on the user's connection, or a join on a new connection of the user, both joins
// passing the request loop before the change opened its watch. n holds no role and never saw
// the channel, nor the secret channel it owns without the bit that would show it; b holds the
// role (or owns the channel through its bit) and, once arrived, asks to join the channel's voice.
// Role k00 has 40 holders, or 20,000. n is told of neither channel; b is told and is out of the
// voice.
TEST_F(channel_arrival_test, nobody_who_never_saw_what_a_change_takes_is_told_whenever_its_device_enters)
{
    constexpr int most_holders = 20000;
    seed_holders(/*channels=*/true, most_holders);
    test_client n;
    ASSERT_NO_FATAL_FAILURE(join_all({{&n, "n"}}));
    constexpr std::uint64_t owned_unseen = 9000;
    execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + std::to_string(owned_unseen) +
            ", " + id_of(n) + ", 1, 'unseen', 1)");
    enum class held_at
    {
        commit_begun,
        committed,
    };
    enum class arrival
    {
        udp_ping,
        join,
        join_on_a_new_connection,
    };
    const std::map<held_at, std::string> points{{held_at::commit_begun, "held as its commit begins"},
                                                {held_at::committed, "committed, held before it closes"}};
    const std::map<arrival, std::string> arrivals{{arrival::udp_ping, "a ping"},
                                                  {arrival::join, "a join"},
                                                  {arrival::join_on_a_new_connection, "a join on a new connection"}};
    udp_peer pb(udp_port), pn(udp_port);
    std::uint64_t k = 0;
    for (const int holders : {40, most_holders})
        for (const auto& [point, held] : points)
            for (const auto& [how, way] : arrivals)
                for (const auto& change : wide_changes()) {
                    SCOPED_TRACE(std::string(change.name) + ", " + std::to_string(holders) + " holders, " + held +
                                 ", " + way);
                    ++k;
                    seed(k, change.way);
                    const auto role = std::to_string(k * 100);
                    execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + role +
                            ", 1 FROM user WHERE id BETWEEN 1000001 AND " + std::to_string(1000000 + holders));
                    sweep_devices_of(b);
                    sweep_devices_of(n);
                    settle();

                    // A second connection of each, opened before the change, joins as device 2.
                    test_client b2, n2;
                    const bool fresh = how == arrival::join_on_a_new_connection;
                    if (fresh)
                        for (auto [second, first] : {std::pair{&b2, &b}, std::pair{&n2, &n}}) {
                            second->keys = first->keys;
                            second->connect(port);
                            ASSERT_EQ(second->handshake(), 0);
                        }
                    test_client& b_joins = fresh ? b2 : b;
                    test_client& n_joins = fresh ? n2 : n;
                    const std::uint32_t device = fresh ? 2 : 1;
                    // The joins pass the request loop while no watch is open, then wait for the
                    // device maps, which the walk reads beside this hold.
                    std::optional<std::shared_lock<std::shared_mutex>> maps_held;
                    if (how != arrival::udp_ping) {
                        maps_held.emplace(owner->get<device_multimap_component>()->read_lock());
                        for (auto* joining : {&b_joins, &n_joins}) {
                            server_join_request join;
                            join.id = device;
                            join.name = (joining == &b_joins ? "b joining " : "n joining ") + std::to_string(k);
                            joining->socket->write(join.serialize());
                            const auto profile = user_of(*joining)->get<user_component>();
                            ASSERT_TRUE(test::eventually([&] { return profile->get_name() == join.name; }));
                        }
                    }
                    const auto change_held = std::make_shared<first_held>();
                    if (point == held_at::commit_begun)
                        frame::set_commit_hook([change_held, command = change.command](const char* name) {
                            if (std::string_view(name) == command)
                                change_held->hold();
                        });
                    else
                        arrival_watch::set_closing_hook([change_held] { change_held->hold(); });
                    admin.socket->write(change.change(k));
                    ASSERT_TRUE(test::eventually([&] { return change_held->held(); }));

                    if (how == arrival::udp_ping) {
                        ASSERT_NO_FATAL_FAILURE(udp_ping(b, pb));
                        ASSERT_NO_FATAL_FAILURE(udp_ping(n, pn));
                    } else {
                        maps_held.reset();
                        for (auto* joining : {&b_joins, &n_joins}) {
                            const auto joined =
                                std::dynamic_pointer_cast<server_join_response>(make_data(joining->socket->read()));
                            ASSERT_TRUE(joined && joined->user);
                        }
                    }
                    // Read as the rows were before the commit while it is under way: b talks.
                    const auto talking = ask<room_add_voip_user_response>(b_joins, in_room<room_add_voip_user_request>(k));
                    ASSERT_TRUE(talking);
                    if (point == held_at::commit_begun)
                        EXPECT_EQ(talking->status, data_status::none);
                    change_held->open();
                    frame::set_commit_hook({});
                    arrival_watch::set_closing_hook({});
                    const auto answer = std::dynamic_pointer_cast<data_response>(make_data(admin.socket->read()));
                    ASSERT_TRUE(answer);
                    EXPECT_EQ(answer->status, data_status::none);
                    settle();

                    EXPECT_EQ(removals_told(n_joins, device), std::set<std::uint64_t>{});
                    EXPECT_TRUE(told_of_removal(b_joins, k, device));
                    const auto voice = loaded_room_voice(k);
                    EXPECT_FALSE(voice && voice.has_participant(ids[&b]));
                    execute("DELETE FROM user_role WHERE role_id = " + role);
                }
}

// The same arrivals, round after round: b's device enters by a ping over UDP, or by a join,
// while a wide change runs. In even rounds b never saw the channel: it is told of no loss when
// its ask answered before the change began to commit, or read on the change's snapshot. In odd
// rounds b sees it: it is told whenever it was asked during the change, a join only when its
// device was there as the notice went out. Rounds 2 and 3 of every 4 arrive by a join. Held (the
// default), each change is held in turn with its rows written, as its commit begins, and
// committed before it closes, and the arrival comes and is answered meanwhile; else it comes at a
// random point. Knobs: TAV_ARRIVAL_ROUNDS (4), TAV_ARRIVAL_HELD (1; 0 leaves the arrival to
// timing), TAV_ARRIVAL_HOLDERS (40; 20000 makes the role's removal a long write),
// TAV_ARRIVAL_SPREAD_MS (the latest arrival after the change is sent, 30, unheld). Counts go to
// the output.
TEST_F(channel_arrival_test, arrivals_at_random_points_of_a_wide_change)
{
    const auto knob = [](const char* name, int otherwise) {
        const char* const set = std::getenv(name);
        return set ? std::max(1, std::atoi(set)) : otherwise;
    };
    const int rounds = knob("TAV_ARRIVAL_ROUNDS", 4);
    const int holders = knob("TAV_ARRIVAL_HOLDERS", 40);
    const int spread = knob("TAV_ARRIVAL_SPREAD_MS", 30);
    const bool held = [] {
        const char* const set = std::getenv("TAV_ARRIVAL_HELD");
        return !set || std::atoi(set) != 0;
    }();
    // Each holder owns a secret channel: the secret-channel bit's loss walks the connected too.
    seed_holders(/*channels=*/true, holders);
    const auto changes = wide_changes();
    using clock = std::chrono::steady_clock;
    std::atomic<clock::rep> committed_at{0}, asked_at{0}, closing_at{0}, notice_at{0};
    std::atomic<const char*> watched{nullptr};
    std::atomic<std::uint64_t> watched_channel{0};
    // Where the change is held this round: with its rows written, as its commit begins, or
    // committed before it closes.
    enum hold_point
    {
        written,
        commit_begun,
        committed,
        unheld,
    };
    std::mutex holding_mutex;
    std::shared_ptr<first_held> holding; // guarded by holding_mutex
    hold_point hold_at = unheld;         // guarded by holding_mutex
    const auto hold_if_at = [&](hold_point point) {
        std::shared_ptr<first_held> gate;
        {
            const std::lock_guard lock(holding_mutex);
            if (hold_at == point)
                gate = holding;
        }
        if (gate)
            gate->hold();
    };
    const auto is_watched = [&](const char* name) {
        const char* const command = watched.load();
        return command && std::string_view(name) == command;
    };
    frame::set_committing_hook([&](const char* name) {
        if (!is_watched(name))
            return;
        if (committed_at.load() == 0)
            committed_at = clock::now().time_since_epoch().count();
        hold_if_at(written);
    });
    frame::set_commit_hook([&](const char* name) {
        if (is_watched(name))
            hold_if_at(commit_begun);
    });
    arrival_watch::set_asked_hook([&, id = ids[&b]](std::uint64_t user_id) {
        if (user_id == id && asked_at.load() == 0)
            asked_at = clock::now().time_since_epoch().count();
    });
    arrival_watch::set_closing_hook([&] {
        if (!watched.load())
            return;
        if (closing_at.load() == 0)
            closing_at = clock::now().time_since_epoch().count();
        hold_if_at(committed);
    });
    set_sight_loss_hook([&](const data_notify& told) {
        const auto* removed = dynamic_cast<const channel_remove_notify*>(&told);
        if (removed && removed->channel_id == watched_channel.load() && notice_at.load() == 0)
            notice_at = clock::now().time_since_epoch().count();
    });
    // Gone before the counters they write.
    const struct unhook
    {
        ~unhook()
        {
            frame::set_committing_hook({});
            frame::set_commit_hook({});
            arrival_watch::set_asked_hook({});
            arrival_watch::set_closing_hook({});
            set_sight_loss_hook({});
        }
    } unhooked;
    std::mt19937 random(20261215);
    udp_peer pb(udp_port);
    // [change][0 never saw, 1 saw]: rounds; told; told though asked before the commit; told having
    // arrived before the commit began; asked and not told; not told though it arrived before the
    // commit began (the ping sent before it).
    int ran[4][2] = {}, told[4][2] = {}, exact_no_told[4][2] = {}, early_told[4][2] = {}, asked_untold[4][2] = {},
        early_untold[4][2] = {};
    int joins = 0;
    std::uint64_t k = 0;
    for (int round = 0; round < rounds; ++round)
        for (std::size_t which = 0; which < changes.size(); ++which) {
            const auto& change = changes[which];
            const int saw = round % 2;
            const bool by_join = (round / 2) % 2 == 1;
            joins += by_join;
            SCOPED_TRACE(std::string(change.name) + ", round " + std::to_string(round));
            ++k;
            seed(k, change.way);
            const auto role = std::to_string(k * 100);
            execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + role +
                    ", 1 FROM user WHERE id > 1000000");
            if (!saw)
                execute("DELETE FROM user_role WHERE role_id = " + role + " AND user_id = " + id_of(b));
            sweep_devices_of(b);
            settle();
            committed_at = 0;
            asked_at = 0;
            closing_at = 0;
            notice_at = 0;
            watched_channel = k;
            watched = change.command;
            const auto gate = std::make_shared<first_held>();
            {
                const std::lock_guard lock(holding_mutex);
                holding = gate;
                hold_at = held ? static_cast<hold_point>(k % 3) : unheld;
            }
            admin.socket->write(change.change(k));
            if (held)
                ASSERT_TRUE(test::eventually([&] { return gate->held(); }));
            else
                std::this_thread::sleep_for(
                    std::chrono::microseconds(std::uniform_int_distribution<int>(0, spread * 1000)(random)));
            const auto arrived = clock::now().time_since_epoch().count();
            if (by_join) {
                server_join_request join;
                join.id = 1;
                join.name = "b";
                b.socket->write(join.serialize());
            } else {
                pb.send(seal(b, ping_frame(0, 0, 1)));
            }
            // Held, the arrival is answered before the change goes on.
            const auto arrival_answered = [&] {
                if (by_join) {
                    ASSERT_TRUE(std::dynamic_pointer_cast<server_join_response>(make_data(b.socket->read())));
                } else {
                    std::vector<datagram> heard;
                    ASSERT_NO_FATAL_FAILURE(heard_until_answer(b, pb, heard));
                }
            };
            clock::rep answered_at = 0;
            if (held) {
                ASSERT_NO_FATAL_FAILURE(arrival_answered());
                answered_at = clock::now().time_since_epoch().count();
                gate->open();
            }
            const auto answer = std::dynamic_pointer_cast<data_response>(make_data(admin.socket->read()));
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, data_status::none);
            if (!held) {
                ASSERT_NO_FATAL_FAILURE(arrival_answered());
                answered_at = clock::now().time_since_epoch().count();
            }
            settle();
            watched = nullptr;
            const bool was_told = told_of_removal(b, k);
            const auto asked = asked_at.load(), commit = committed_at.load();
            // The close comes before any notice: without one, b's device that was there at the
            // close was there as a notice would have gone out.
            const auto notice = notice_at.load() != 0 ? notice_at.load() : closing_at.load();
            ++ran[which][saw];
            told[which][saw] += was_told;
            const bool before_commit = commit != 0 && arrived < commit;
            if (!saw && was_told && asked != 0 && commit != 0 && asked < commit) {
                ++exact_no_told[which][saw];
                ADD_FAILURE() << "b never saw channel " << k << ", was asked before the commit and told";
            }
            if (!saw && was_told && (held || before_commit))
                ++early_told[which][saw];
            if (!saw && was_told && held)
                ADD_FAILURE() << "b never saw channel " << k << ", arrived during the change and was told";
            // A join answered after the notice went out made its device after it: it read what the
            // change left, and needs no word of it. Held, every arrival came during the change.
            if (saw && !was_told && (held || (asked != 0 && (!by_join || (notice != 0 && answered_at < notice))))) {
                ++asked_untold[which][saw];
                ADD_FAILURE() << "b saw channel " << k << ", was asked during the change and not told";
            }
            // Counted alone: a ping sent before the commit may still make its device after the close.
            if (saw && !was_told && before_commit && !by_join)
                ++early_untold[which][saw];
            if (round < 8 || was_told != static_cast<bool>(saw))
                std::printf("%s round %d%s: b %s, told %d; from the arrival (ms): asked %.1f, commit %.1f, close "
                            "%.1f, notice %.1f, answered %.1f\n",
                            change.name, round, by_join ? " (join)" : " (ping)", saw ? "saw" : "never saw",
                            was_told, asked ? (asked - arrived) / 1e6 : -1.0, commit ? (commit - arrived) / 1e6 : -1.0,
                            closing_at.load() ? (closing_at.load() - arrived) / 1e6 : -1.0,
                            notice ? (notice - arrived) / 1e6 : -1.0, (answered_at - arrived) / 1e6);
        }
    for (std::size_t which = 0; which < changes.size(); ++which)
        for (int saw = 0; saw < 2; ++saw)
            std::printf("%s, b %s: rounds %d, told %d, told though its no came before the commit %d, told having "
                        "arrived before the commit %d, asked and not told %d, not told though it arrived before the "
                        "commit %d\n",
                        changes[which].name, saw ? "saw it" : "never saw it", ran[which][saw], told[which][saw],
                        exact_no_told[which][saw], early_told[which][saw], asked_untold[which][saw],
                        early_untold[which][saw]);
    // Both ways of arriving ran.
    EXPECT_GT(joins, 0);
    EXPECT_LT(joins, rounds * static_cast<int>(changes.size()));
}

// Role removals back to back, each of a role of thousands of holders: linked to a secret channel,
// each change walks the connected and asks its arrivals on a snapshot kept until it is told, which
// keeps its commit in the write-ahead log; unlinked, no change keeps one. The log starts over all
// the same: watched, it grows no more than a few times what it does unwatched, not by every
// change's size; so too when another connection writes right after each answer, beside the
// snapshot's read.
TEST_F(channel_arrival_test, watched_changes_back_to_back_keep_the_log_within_one_change)
{
    constexpr int holders = 4000;
    constexpr int removals = 40;
    seed_holders(/*channels=*/false, holders);
    const auto log_file = sql_database_path(owner->get<paths_component>()->root) + "-wal";
    std::uint64_t first = 5000;
    const auto log_after_removals = [&](bool linked, bool write_beside) {
        first += removals;
        for (std::uint64_t role = first; role < first + removals; ++role) {
            const auto id = std::to_string(role);
            execute("INSERT INTO role(id, created, name, permissions) VALUES (" + id + ", 1, 'r" + id + "', 0)");
            execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + id +
                    ", 1 FROM user WHERE id > 1000000");
            if (linked) {
                execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + id + ", " +
                        id_of(admin) + ", 1, 'c" + id + "', 1)");
                execute("INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + id + ", " + id + ", 1)");
            }
        }
        settle();
        sqlite_checkpoint();
        EXPECT_EQ(boost::filesystem::file_size(log_file), 0u);
        for (std::uint64_t role = first; role < first + removals; ++role) {
            by_admin(role_removed(role));
            if (write_beside)
                execute("UPDATE user SET name = 'w" + std::to_string(role) + "' WHERE id = 1000001");
        }
        settle();
        return boost::filesystem::file_size(log_file);
    };
    for (const bool write_beside : {false, true}) {
        SCOPED_TRACE(write_beside ? "another connection writing after each answer" : "the changes alone");
        const auto unwatched = log_after_removals(false, write_beside);
        const auto watched = log_after_removals(true, write_beside);
        EXPECT_GT(unwatched, 0u);
        EXPECT_LE(watched, 3 * unwatched) << "unwatched " << unwatched << " bytes";
    }
}

// The rows of what watched changes cost the disk: every connection of the server flushes through
// the counting VFS, made the default before the server opens its database.
class channel_log_flush_test : public channel_arrival_test
{
protected:
    void SetUp() override
    {
        counting.emplace();
        channel_arrival_test::SetUp();
    }

    void TearDown() override
    {
        channel_arrival_test::TearDown();
        counting.reset();
    }

    static std::string granted(std::uint64_t channel, std::uint64_t role)
    {
        channel_add_role_request request;
        request.id = 1;
        request.channel_id = channel;
        request.role_id = role;
        return request.serialize();
    }

    // A small change that a secret channel watches when role k00 has many holders (the 20 and
    // b), and none when b alone holds it, then the change that gives back what it took.
    struct small_change
    {
        const char* name;
        sight way;
        std::function<std::string(std::uint64_t k)> taken;
        std::function<std::string(std::uint64_t k)> given_back;
    };
    static std::vector<small_change> small_changes()
    {
        return {
            {"the secret-channel bit taken and given back", sight::owner,
             [](std::uint64_t k) { return role_bits(k * 100, 0); },
             [](std::uint64_t k) { return role_bits(k * 100, permissions::secret_channel); }},
            {"the role revoked and granted back", sight::role, [](std::uint64_t k) { return revoke(k, k * 100); },
             [](std::uint64_t k) { return granted(k, k * 100); }},
        };
    }

    // The frames the write-ahead log holds, as its file's length tells.
    std::uint64_t log_frames() const
    {
        const auto log_file = sql_database_path(owner->get<paths_component>()->root) + "-wal";
        if (!boost::filesystem::exists(log_file))
            return 0;
        const auto bytes = boost::filesystem::file_size(log_file);
        sql_connection_proxy lease;
        const auto query = sql_prepare_query(lease.get(), "PRAGMA page_size");
        query->run();
        if (!query->next())
            return 0;
        // A header of 32 bytes, then each frame: a header of 24 bytes and the page.
        return bytes < 32 ? 0 : (bytes - 32) / (24 + query->get_uint64(0));
    }

    struct cost
    {
        std::uint64_t flushes = 0;
        int watches = 0;
        // The log's frames when the run began and at its longest.
        std::uint64_t log_before = 0;
        std::uint64_t log_after = 0;
    };

    // From a log started over, and first grown by other writes to `padded` frames when given:
    // `rounds` times the change taken then given back, on channel and role k seeded as it
    // needs, watched or not. With `settled`, each change's fan-out has run before the next one
    // begins.
    cost run_rounds(const small_change& change, std::uint64_t k, bool watched, int rounds, std::uint64_t padded,
                    bool settled)
    {
        seed(k, change.way);
        if (watched)
            execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + std::to_string(k * 100) +
                    ", 1 FROM user WHERE id > 1000000");
        settle();
        sqlite_checkpoint();
        // Grown a few pages a commit, then a page a commit to the very frame.
        for (int pad = 0; log_frames() + 20 < padded; ++pad)
            execute("UPDATE user SET name = 'pad " + std::to_string(pad) + "' WHERE id = 1000001");
        for (std::uint64_t pad = 0; pad < padded && log_frames() < padded; ++pad)
            execute("UPDATE role SET color = " + std::to_string(pad) + " WHERE id = 1");
        std::atomic<int> watches{0};
        arrival_watch::set_closing_hook([&watches] { ++watches; });
        cost spent;
        spent.log_before = log_frames();
        const auto before = test::sync_counting_vfs::syncs();
        for (int round = 0; round < rounds; ++round)
            for (const auto& request : {change.taken(k), change.given_back(k)}) {
                by_admin(request);
                if (settled)
                    settle();
            }
        settle();
        const auto after = test::sync_counting_vfs::syncs();
        spent.flushes = after.total() - before.total();
        arrival_watch::set_closing_hook({});
        spent.watches = watches.load();
        spent.log_after = log_frames();
        std::printf("%s, %s, %d rounds%s: %llu flushes (%llu of the log), %d watches, log %llu to %llu frames\n",
                    change.name, watched ? "watched" : "unwatched", rounds, settled ? " settled" : "",
                    static_cast<unsigned long long>(spent.flushes),
                    static_cast<unsigned long long>(after.log - before.log), spent.watches,
                    static_cast<unsigned long long>(spent.log_before),
                    static_cast<unsigned long long>(spent.log_after));
        return spent;
    }

    std::optional<test::sync_counting_vfs> counting;
};

// Small watched changes back to back, from a log just started over: each keeps a snapshot across
// its commit, yet the log stays short of its checkpoint's length, and none costs a flush of the
// disk that the same change unwatched would not.
TEST_F(channel_log_flush_test, small_watched_changes_flush_no_more_than_unwatched)
{
    constexpr int rounds = 60;
    seed_holders(/*channels=*/true);
    std::uint64_t k = 0;
    for (const auto& change : small_changes()) {
        SCOPED_TRACE(change.name);
        const auto unwatched = run_rounds(change, ++k, false, rounds, 0, false);
        const auto watched = run_rounds(change, ++k, true, rounds, 0, false);
        EXPECT_EQ(unwatched.watches, 0);
        EXPECT_EQ(watched.watches, rounds);
        for (const auto* run : {&unwatched, &watched})
            EXPECT_LT(run->log_after, static_cast<std::uint64_t>(sqlite_connection::log_checkpoint_pages));
        EXPECT_LE(watched.flushes, unwatched.flushes);
    }
}

// The same changes from a log one frame short of its checkpoint's length, each change's fan-out
// run before the next: the first change fills it, and the log starts over once. Unwatched, that
// commit checkpoints the log whole; watched, its snapshot's read keeps the commit's own frames in
// the log, copied when the snapshot ends: one checkpoint more, and none for the changes after.
TEST_F(channel_log_flush_test, a_watched_change_that_fills_the_log_checkpoints_it_at_most_once_more)
{
    constexpr int rounds = 60;
    constexpr std::uint64_t padded = sqlite_connection::log_checkpoint_pages - 1;
    seed_holders(/*channels=*/true);
    std::uint64_t k = 0;
    for (const auto& change : small_changes()) {
        SCOPED_TRACE(change.name);
        const auto unwatched = run_rounds(change, ++k, false, rounds, padded, true);
        const bool unwatched_started_over = !sqlite_connection::log_checkpoint_due();
        const auto watched = run_rounds(change, ++k, true, rounds, padded, true);
        EXPECT_TRUE(unwatched_started_over);
        EXPECT_FALSE(sqlite_connection::log_checkpoint_due());
        EXPECT_EQ(watched.watches, rounds);
        for (const auto* run : {&unwatched, &watched})
            EXPECT_EQ(run->log_before, padded);
        EXPECT_GT(unwatched.flushes, 0u);
        // A checkpoint flushes the log, then the file once it has copied the whole log.
        constexpr std::uint64_t checkpoint_flushes = 2;
        EXPECT_LE(watched.flushes, unwatched.flushes + checkpoint_flushes);
    }
}

// An administrator demoted by the console's reload while channels it saw as one alone are
// removed: channel 1 before the reload (told to it as an administrator), channel 2 while the
// read of what the demotion hides is held (told by the removal: that read no longer finds it),
// channel 3 after that read (told by the demotion). Each of b's two devices hears of all three.
TEST_F(channel_voice_test, a_demoted_administrator_hears_of_each_channel_removed_around_its_demotion)
{
    test_client b2;
    b2.keys = b.keys;
    b2.connect(port);
    ASSERT_EQ(b2.handshake(), 0);
    for (std::uint64_t k = 1; k <= 3; ++k)
        seed(k, sight::administrator);
    udp_peer pb(udp_port), pb2(udp_port);
    ASSERT_NO_FATAL_FAILURE(listening(b, pb));
    ASSERT_NO_FATAL_FAILURE(listening(b2, pb2, 2));
    ASSERT_NO_FATAL_FAILURE(by_admin(channel_removed(1)));
    const auto gate = std::make_shared<first_held>();
    set_hidden_channels_read_hook([gate](std::uint64_t) { gate->hold(); });
    console_lists("admin", "b.txt", "");
    ASSERT_TRUE(test::eventually([&] { return gate->held(); }));
    by_admin(channel_removed(2));
    gate->open();
    set_hidden_channels_read_hook({});
    settle();
    ASSERT_NO_FATAL_FAILURE(by_admin(channel_removed(3)));
    settle();

    for (const auto& [client, peer, device] :
         {std::tuple<test_client*, udp_peer*, std::uint32_t>{&b, &pb, 1}, {&b2, &pb2, 2}}) {
        SCOPED_TRACE(device);
        std::set<std::uint64_t> removed;
        std::vector<std::shared_ptr<data>> heard;
        ASSERT_NO_FATAL_FAILURE(heard_until_ping(*client, *peer, heard, device));
        for (const auto& message : heard)
            if (const auto notify = std::dynamic_pointer_cast<channel_remove_notify>(message))
                removed.insert(notify->channel_id);
        EXPECT_EQ(removed, (std::set<std::uint64_t>{1, 2, 3}));
    }
}

// A text's news reaches only who sees its room when its audience is read, whatever device enters
// meanwhile: d, connected with no device and never shown channel k, makes one by a ping over UDP
// while a's text of room k is held before its audience is read or between that read and the
// send, with or without a wide role removal walking the connected at the same time, and with the
// audience walked among the connected (the role is linked to k and held by many) or read from
// k's own rows (a alone and its owner). a's device holds the text; d's holds nothing of room k.
TEST_F(channel_arrival_test, a_device_made_during_a_texts_fan_out_hears_it_only_when_it_sees_the_room)
{
    // Before the holders, whose ids d's would follow.
    test_client d;
    ASSERT_NO_FATAL_FAILURE(join_all({{&d, "d"}}));
    seed_holders(/*channels=*/false);
    udp_peer pd(udp_port);
    const auto holds_text_of = [this](test_client& client, std::uint64_t room) {
        const auto device = device_of(client);
        const auto ring = device ? device->get<data_notify_list_component>() : nullptr;
        if (!ring)
            return false;
        auto lock = ring->read_lock();
        return std::any_of(ring->begin(), ring->end(), [room](const std::shared_ptr<data_notify>& news) {
            const auto* text = dynamic_cast<const room_add_text_notify*>(news.get());
            return text && text->room_id == room;
        });
    };
    enum class held
    {
        before_the_read,
        between_the_read_and_the_send,
    };
    const struct
    {
        const char* name;
        held where;
        bool wide_change;
        bool walked;
    } cases[] = {
        {"held before the read, walked", held::before_the_read, false, true},
        {"held before the read, walked, a wide change in flight", held::before_the_read, true, true},
        {"held before the read, from the rows", held::before_the_read, false, false},
        {"held before the read, from the rows, a wide change in flight", held::before_the_read, true, false},
        {"held after the read, walked", held::between_the_read_and_the_send, false, true},
        {"held after the read, walked, a wide change in flight", held::between_the_read_and_the_send, true, true},
        {"held after the read, from the rows", held::between_the_read_and_the_send, false, false},
        {"held after the read, from the rows, a wide change in flight", held::between_the_read_and_the_send, true,
         false},
    };
    std::uint64_t k = 0;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        ++k;
        const std::string id = std::to_string(k);
        const std::string role = std::to_string(k * 100);
        execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + id + ", " + id_of(admin) +
                ", 1, 'c" + id + "', 1)");
        execute("INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (" + id + ", " + id + ", " +
                id_of(admin) + ", 1, 'r" + id + "', 1)");
        execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (" + id + ", " + id_of(a) + ", 1)");
        execute("INSERT INTO role(id, created, name, permissions) VALUES (" + role + ", 1, 'r" + role + "', 0)");
        execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + role +
                ", 1 FROM user WHERE id > 1000000");
        // Linked to k, or else to another secret channel, so that its removal walks the connected
        // either way.
        const std::string linked = one.walked ? id : std::to_string(500 + k);
        if (!one.walked)
            execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + linked + ", " +
                    id_of(admin) + ", 1, 'c" + linked + "', 1)");
        execute("INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + linked + ", " + role + ", 1)");
        sweep_devices_of(d);
        settle();

        const auto text_held = std::make_shared<first_held>();
        const auto hold_text = [text_held, k](const data_notify& news) {
            if (const auto* text = dynamic_cast<const room_add_text_notify*>(&news); text && text->room_id == k)
                text_held->hold();
        };
        if (one.where == held::before_the_read)
            set_sight_ask_hook(hold_text);
        else
            set_sight_read_hook(hold_text);
        ASSERT_NO_FATAL_FAILURE(post_text(k, 2000 + k, "seen by a"));
        ASSERT_TRUE(test::eventually([&] { return text_held->held(); }));

        const auto walked = std::make_shared<first_held>();
        if (one.wide_change) {
            ASSERT_NO_FATAL_FAILURE(send_held_at_its_walk(role_removed(k * 100), walked));
        }
        ASSERT_NO_FATAL_FAILURE(udp_ping(d, pd));
        ASSERT_TRUE(device_of(d));
        text_held->open();
        set_sight_ask_hook({});
        set_sight_read_hook({});
        ASSERT_TRUE(test::eventually([&] { return holds_text_of(a, k); }));
        if (one.wide_change) {
            walked->open();
            set_fanout_user_hook({});
            const auto answer = std::dynamic_pointer_cast<data_response>(make_data(admin.socket->read()));
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, data_status::none);
        }
        settle();
        EXPECT_FALSE(holds_text_of(d, k));
    }
}

} // namespace
} // namespace tav
