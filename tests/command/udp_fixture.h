// The datagram side of a client in tests: a UDP socket on loopback with bounded waits,
// frames sealed and opened with the session key, waits for a message, voice or refusal and
// checks that nothing comes, each passing over datagrams sealed with another key, and a
// fixture that gives a device its key and its endpoint as a server join and a UDP ping do.
#pragma once

#include "command/server_fixture.h"
#include "core/eventually.h"
#include "crypto/aes_gcm.h"
#include "crypto/aes_gcm_component.h"
#include "message/data_factory.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "message/user/user_data.h"
#include "message/voip_data.h"
#include "net/socket_error_packet.h"
#include "net/socket_session.h"
#include "server/device_map_component.h"
#include "server/room_map_component.h"
#include "server/room_voip_session_map_component.h"
#include "server/socket_session_map_component.h"

#include <boost/asio/ip/udp.hpp>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

using test::server_fixture;
using test::test_client;
using namespace std::chrono_literals;

// A client's datagram socket on loopback, with bounded waits.
class udp_peer
{
public:
    explicit udp_peer(std::uint16_t port)
        : socket_(io_, boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), 0)),
          server_(boost::asio::ip::address_v4::loopback(), port)
    {
    }

    void send(const std::string& bytes) { socket_.send_to(boost::asio::buffer(bytes), server_); }

    // Where the server's dual-stack socket reaches this peer: its address as an IPv4-mapped one.
    boost::asio::ip::udp::endpoint endpoint() const
    {
        const auto local = socket_.local_endpoint();
        return {boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, local.address().to_v4()), local.port()};
    }

    // The next datagram, or nothing within the deadline.
    std::optional<std::string> receive(std::chrono::milliseconds deadline = 20s)
    {
        pollfd fd{socket_.native_handle(), POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(deadline.count())) != 1)
            return std::nullopt;
        std::string bytes(65'536, '\0');
        boost::asio::ip::udp::endpoint from;
        bytes.resize(socket_.receive_from(boost::asio::buffer(bytes), from));
        return bytes;
    }

    // What `take` makes of the first datagram within the deadline it makes something of (a
    // value that tests true); a default value when none comes in time. The others are passed
    // over: the port may be one a closed peer had, whose device a server (of this test or of
    // another) still names, so a datagram sealed with another key can come first.
    template <class Take>
    auto receive_taken(Take take, std::chrono::milliseconds deadline = 20s)
    {
        using taken = decltype(take(std::string()));
        const auto until = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            const auto packet = receive(std::max(left, 0ms));
            if (!packet)
                return taken{};
            if (taken value = take(*packet))
                return value;
        }
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::udp::socket socket_;
    boost::asio::ip::udp::endpoint server_;
};

// A ping of the device `device` (the request's id names it).
inline std::string ping_frame(std::uint32_t sender_id = 0, std::uint64_t since = 0, std::uint32_t device = 1)
{
    server_ping_request request;
    request.id = device;
    request.sender_id = sender_id;
    request.since = since;
    return request.serialize();
}

// Session id in clear, then IV | ciphertext | tag, the tag covering the id and the IV.
inline std::string seal(test_client& c, const std::string& frame)
{
    return c.socket->session_cipher().encrypt_with_header(frame, c.socket->session_id);
}

// The message the datagram holds, opened with the connection's key; none for one not sealed
// with it: voice, sealed with a room's key, or a datagram sealed for another client whose peer
// had this port before (its server, in another test, may still send there).
inline std::shared_ptr<data> open(test_client& c, const std::string& packet)
{
    std::string frame;
    try {
        frame = c.socket->session_cipher().decrypt(packet);
    } catch (const std::exception&) {
        return nullptr;
    }
    return make_data(frame);
}

// The next message at the peer sealed with the connection's key, within the deadline.
inline std::shared_ptr<data> receive_message(test_client& c, udp_peer& peer, std::chrono::milliseconds deadline = 20s)
{
    return peer.receive_taken([&c](const std::string& packet) { return open(c, packet); }, deadline);
}

// Whether the datagram opens with the key (a connection's, a room's voice key): sealed with it,
// whatever it holds. Nothing the server seals is empty.
inline bool sealed_with(aes_gcm& key, const std::string& packet)
{
    std::string plain;
    try {
        return key.decrypt(packet.data(), packet.size(), plain) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

// The voice the datagram holds, opened with the room's key; none for one sealed with another
// (another room's voice, a notify sealed for a client, a datagram sealed for another client).
inline std::shared_ptr<voip_data> voice_in(const std::string& key, const std::string& packet)
{
    std::string plain;
    try {
        plain = aes_gcm(key).decrypt(packet);
    } catch (const std::exception&) {
        return nullptr;
    }
    return plain.empty() ? nullptr : std::make_shared<voip_data>(plain);
}

// The next voice of the room (sealed with its key) at the peer, within the deadline.
inline std::shared_ptr<voip_data> heard_voice(udp_peer& peer, const std::string& key,
                                              std::chrono::milliseconds deadline = 20s)
{
    return peer.receive_taken([&key](const std::string& packet) { return voice_in(key, packet); }, deadline);
}

// One datagram a client's peer received, and the message it opens to (none: see open).
struct datagram
{
    std::string packet;
    std::shared_ptr<data> message;
};

// Holds the first call it is handed (a test hook's, on a worker of the server) until opened,
// 20 s at most unless told otherwise: a test keeps one fan-out back while later changes go
// through. Shared with the hook, which may still run once the test is done with it.
class first_held
{
public:
    explicit first_held(std::chrono::seconds patience = std::chrono::seconds(20)) : patience_(patience) {}

    void hold()
    {
        if (held_.exchange(true))
            return;
        opened_.wait_for(patience_);
    }
    void open()
    {
        if (!open_.exchange(true))
            gate_.set_value();
    }
    bool held() const { return held_; }

private:
    const std::chrono::seconds patience_;
    std::promise<void> gate_;
    std::shared_future<void> opened_ = gate_.get_future().share();
    std::atomic<bool> held_{false};
    std::atomic<bool> open_{false};
};

class udp_fixture : public server_fixture
{
protected:
    // Connects, opens and joins each client under its name, as device 1 of the client with
    // that global id; its user id lands in `ids`. Returns once the joins are written and their
    // news delivered, unless `written` is false: a test that holds a worker meanwhile, which
    // keeps the wait from ending, does without.
    void join_all(std::initializer_list<std::pair<test_client*, const char*>> clients, std::uint32_t global_id = 0,
                  bool written = true)
    {
        std::vector<test_client*> joined;
        for (const auto& [client, name] : clients) {
            client->connect(port);
            ASSERT_EQ(client->handshake(), 0);
            server_join_request join;
            join.id = 1;
            join.sender_id = global_id;
            join.name = name;
            const auto answer = std::dynamic_pointer_cast<server_join_response>(
                make_data(client->socket->write_read(join.serialize())));
            ASSERT_TRUE(answer && answer->user);
            ids[client] = answer->user->id;
            joined.push_back(client);
        }
        if (written)
            ASSERT_NO_FATAL_FAILURE(joins_written(joined));
    }
    // Returns once the room news of every request answered so far is handed to the UDP writer:
    // settle(), then every loaded room's presence queue is idle (nothing queued, no batch sending
    // or posted, no read waiting to be tried again). A room's news leaves in batches, each posted
    // by the one before, so a batch may still be to come once every worker was free. A row looks
    // for what did not come, or counts what came, only after this. A removed room is not asked:
    // nothing of it is sent once its removal is told. Not the news of a notice whose read failed
    // and waits on a timer to be tried again (a loss of sight, say). Not while a hook holds a
    // batch back, which keeps its room busy for the wait's length.
    void news_out()
    {
        ASSERT_NO_FATAL_FAILURE(settle());
        const auto rooms = owner->get<room_map_component>();
        ASSERT_TRUE(test::eventually([&] {
            return std::ranges::all_of(rooms->loaded(), [](const std::shared_ptr<entity>& room) {
                const auto sessions = room->find<room_voip_session_map_component>();
                return !sessions || sessions->presence.idle();
            });
        })) << "a room's news is still going out";
    }
    bool logged(const char* level, const std::string& line)
    {
        return test::eventually([&] { return log_text(level).find(line) != std::string::npos; });
    }
    std::shared_ptr<entity> user_of(test_client& c) { return machine->get_session(c.socket->session_id)->session_entity; }
    std::shared_ptr<entity> device_of(test_client& c, std::uint32_t id = 1)
    {
        const auto devices = user_of(c)->get<device_map_component>();
        auto lock = devices->read_lock();
        const auto it = devices->find(id);
        return it == devices->end() ? nullptr : it->second;
    }
    // What a server join does for the device: the session key becomes the device's key.
    void give_key(test_client& c)
    {
        static_cast<aes&>(*device_of(c)->get<aes_gcm_component>()) = machine->get_session(c.socket->session_id)->cipher;
    }
    // Appends to `heard` the datagrams at the peer up to the answer of a UDP ping of the device
    // sent now, the answer left out (kept in `answer` when given): everything sent to the device
    // before the ping comes first, whatever it is (news, voice, or a datagram sealed for another
    // client).
    void heard_until_ping(test_client& c, udp_peer& peer, std::vector<datagram>& heard, std::uint32_t device = 1,
                          std::shared_ptr<server_ping_response>* answer = nullptr)
    {
        peer.send(seal(c, ping_frame(0, 0, device)));
        heard_until_answer(c, peer, heard, answer);
    }
    // The same for a ping the test sent already. Every wait for a ping's answer reads up to it
    // here.
    void heard_until_answer(test_client& c, udp_peer& peer, std::vector<datagram>& heard,
                            std::shared_ptr<server_ping_response>* answer = nullptr)
    {
        for (std::size_t i = 0; i < max_datagrams_before_answer; ++i) {
            const auto packet = peer.receive();
            ASSERT_TRUE(packet) << "no answer to the ping";
            auto message = open(c, *packet);
            if (auto answered = std::dynamic_pointer_cast<server_ping_response>(message)) {
                if (answer)
                    *answer = std::move(answered);
                return;
            }
            heard.push_back({*packet, std::move(message)});
        }
        FAIL() << "no answer to the ping among " << max_datagrams_before_answer << " datagrams";
    }
    // The messages alone, those not sealed for the connection left out.
    void heard_until_ping(test_client& c, udp_peer& peer, std::vector<std::shared_ptr<data>>& heard,
                          std::uint32_t device = 1)
    {
        std::vector<datagram> all;
        heard_until_ping(c, peer, all, device);
        for (auto& one : all)
            if (one.message)
                heard.push_back(std::move(one.message));
    }
    // A UDP ping of the device, answered: its endpoint is the peer's from then on.
    void udp_ping(test_client& c, udp_peer& peer, std::uint32_t device = 1)
    {
        std::vector<datagram> passed;
        heard_until_ping(c, peer, passed, device);
    }
    // The same, where the server sends the device nothing before the answer, nor relays it the
    // voice of a room whose key is given: what comes first can only be a datagram sealed for
    // another client or room (too long for an error packet, opened by none of those keys).
    void udp_ping_first(test_client& c, udp_peer& peer, std::initializer_list<std::string_view> room_keys = {},
                        std::uint32_t device = 1, std::shared_ptr<server_ping_response>* answer = nullptr)
    {
        peer.send(seal(c, ping_frame(0, 0, device)));
        answered_first(c, peer, room_keys, answer);
    }
    // The same for a ping the test sent already.
    void answered_first(test_client& c, udp_peer& peer, std::initializer_list<std::string_view> room_keys = {},
                        std::shared_ptr<server_ping_response>* answer = nullptr)
    {
        std::vector<datagram> before;
        ASSERT_NO_FATAL_FAILURE(heard_until_answer(c, peer, before, answer));
        for (const auto& one : before)
            EXPECT_TRUE(sealed_for_another(c, one.packet, room_keys))
                << "the server sent the device " << one.packet.size() << " bytes before the ping's answer";
    }
    // Whether the datagram at the client's peer can only be one sealed for another client (or
    // for another room): too long for an error packet, and opened neither by the connection's
    // key nor by any of the room voice keys given.
    static bool sealed_for_another(test_client& c, const std::string& packet,
                                   std::initializer_list<std::string_view> room_keys = {})
    {
        if (packet.size() <= shortest_sealed_bytes || sealed_with(c.socket->session_cipher(), packet))
            return false;
        return std::ranges::none_of(room_keys, [&packet](std::string_view key) {
            aes_gcm room(key);
            return sealed_with(room, packet);
        });
    }
    // Whether nothing the server meant for the client's peer comes within the window: no
    // datagram sealed with the connection's key or one of the room voice keys given, nor an
    // error packet. Those sealed for another client or room are passed over, as a wait passes
    // over them.
    static bool nothing_for(test_client& c, udp_peer& peer, std::chrono::milliseconds window,
                            std::initializer_list<std::string_view> room_keys = {})
    {
        return !peer.receive_taken(
            [&](const std::string& packet) { return !sealed_for_another(c, packet, room_keys); }, window);
    }
    // The code of the error packet that comes next at the client's peer, datagrams sealed for
    // another client passed over; 0 when anything else comes first, or nothing in time.
    static std::uint8_t refusal(test_client& c, udp_peer& peer, std::chrono::milliseconds deadline = 20s)
    {
        const auto code = peer.receive_taken(
            [&c](const std::string& packet) {
                return sealed_for_another(c, packet)
                           ? std::nullopt
                           : std::optional(decode_socket_error_packet(packet.data(), packet.size()));
            },
            deadline);
        return code.value_or(0);
    }
    // A ping of the device over the client's connection, answered. It makes the device if need
    // be, and the device collects by ping from then on: the server forgets its endpoint. A row
    // pings so before it closes the peer the device listened at, whose port a later peer (of
    // this test or of another) may get.
    void tcp_ping(test_client& c, std::uint32_t device = 1)
    {
        server_ping_request request;
        request.id = device;
        ASSERT_TRUE(std::dynamic_pointer_cast<server_ping_response>(make_data(c.socket->write_read(request.serialize()))));
    }
    // Device `device` of the client's user, made by a ping over the client's connection, hears
    // notifies at the peer: its key is the connection's, its endpoint the peer's, as a server
    // join and a UDP ping give. One user's connections listen as devices of their own.
    void listening(test_client& c, udp_peer& peer, std::uint32_t device = 1)
    {
        ASSERT_NO_FATAL_FAILURE(tcp_ping(c, device));
        const auto made = device_of(c, device);
        ASSERT_TRUE(made);
        static_cast<aes&>(*made->get<aes_gcm_component>()) = machine->get_session(c.socket->session_id)->cipher;
        udp_ping(c, peer, device);
    }

    // Far more than any test sends one device between two pings.
    static constexpr std::size_t max_datagrams_before_answer = 100'000;
    // A sealed datagram's session id, IV and tag: an error packet is shorter.
    static constexpr std::size_t shortest_sealed_bytes = 4 + 12 + 16;

    std::map<test_client*, std::uint64_t> ids;
};


} // namespace tav
