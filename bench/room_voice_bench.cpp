// The room voice relay over real UDP on loopback, against the real server in this process:
// 2, 8 and 64 participants of one room, each with a datagram socket of its own. A round is
// one packet from every participant, then every participant's socket drained of the
// packets of all the others. Packets in and datagrams out are counted per second of wall
// time; CPU is the whole process's (the server's relay and the clients' sends and reads).
#include "bench_server.h"

#include "db/sql_connection.h"

#include "crypto/aes_gcm.h"
#include "message/room/room_add_voip_user_data_request.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "net/socket_session.h"
#include "server/server_udp_machine_component.h"

#include <benchmark/benchmark.h>

#include <boost/asio/ip/udp.hpp>

#include <poll.h>

#include <array>
#include <vector>

namespace {

using namespace tav;
using bench::client;
using bench::the_server;

// The server's datagram endpoint, started once on a free port.
std::uint16_t udp_port()
{
    static const std::uint16_t port = [] {
        auto udp = the_server().owner()->get<server_udp_machine_component>();
        std::promise<void> bound;
        udp->async_start_with([&bound] { bound.set_value(); });
        bound.get_future().wait();
        return udp->local_port();
    }();
    return port;
}

// The public channel that holds the voice rooms; role 1 may take part in voice.
std::uint64_t voice_channel()
{
    static const std::uint64_t channel = [] {
        sql_connection_proxy lease;
        lease->execute("UPDATE role SET permissions = permissions | 8192 WHERE id = 1");
        return sql_insert(lease.get(), "channel",
                          {{std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"}, {"voice", "name"}});
    }();
    return channel;
}

// A voice room of its own for each participant count.
std::uint64_t voice_room(std::uint64_t participants)
{
    sql_connection_proxy lease;
    return sql_insert(lease.get(), "room",
                      {{voice_channel(), "channel_id"}, {std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"},
                       {"talk " + std::to_string(participants), "name"}, {std::uint64_t{1}, "type"}});
}

// One participant: a session, its key for sealing datagrams, and a datagram socket.
class participant
{
public:
    explicit participant(std::uint16_t port)
        : socket_(io_, boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), 0)),
          server_(boost::asio::ip::address_v4::loopback(), port)
    {
        // The session key as the server holds it: the client side keeps its copy to itself.
        cipher_ = the_server().owner()->get<server_tcp_machine_component>()->get_session(session_.socket->session_id)->cipher;
    }

    bool join(std::uint64_t channel_id, std::uint64_t room_id)
    {
        room_add_voip_user_request request;
        request.id = 1;
        request.channel_id = channel_id;
        request.room_id = room_id;
        const auto answer = session_.ask<room_add_voip_user_response>(request);
        return answer && answer->status == 0;
    }

    void speak(std::uint64_t channel_id, std::uint64_t room_id, std::uint32_t sequence, std::uint32_t flags = 0)
    {
        room_add_voip_user_data_request request;
        request.id = 1;
        request.channel_id = channel_id;
        request.room_id = room_id;
        request.sequence = sequence;
        request.flags = flags;
        // About one 20 ms Opus packet at 64 kbit/s.
        request.data = std::string(160, 'v');
        const auto sealed = cipher_.encrypt_with_header(request.serialize(), session_.socket->session_id);
        socket_.send_to(boost::asio::buffer(sealed), server_);
    }

    // Reads up to `count` datagrams; answers how many came within a second each.
    std::size_t hear(std::size_t count)
    {
        std::size_t got = 0;
        for (; got < count; ++got) {
            pollfd fd{socket_.native_handle(), POLLIN, 0};
            if (::poll(&fd, 1, 1000) != 1)
                break;
            socket_.receive(boost::asio::buffer(buffer_));
        }
        return got;
    }

private:
    client session_;
    aes_gcm cipher_;
    boost::asio::io_context io_;
    boost::asio::ip::udp::socket socket_;
    boost::asio::ip::udp::endpoint server_;
    std::array<char, 2048> buffer_{};
};

void voice_relay(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto port = udp_port();
    std::vector<std::unique_ptr<participant>> people;
    for (std::size_t i = 0; i < count; ++i)
        people.push_back(std::make_unique<participant>(port));
    // After the handshakes: the rows name user 1, the first client's user.
    const std::uint64_t channel_id = voice_channel();
    const std::uint64_t room_id = voice_room(count);
    for (auto& one : people)
        if (!one->join(channel_id, room_id)) {
            state.SkipWithError("join");
            return;
        }
    // Each is heard once, with its echo, so the relay knows every endpoint; the ones heard
    // before it also get that packet.
    std::uint32_t sequence = 1;
    for (auto& one : people) {
        one->speak(channel_id, room_id, sequence, room_add_voip_user_data_request::flag_echo);
        if (one->hear(1) != 1) {
            state.SkipWithError("echo");
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        if (people[i]->hear(count - 1 - i) != count - 1 - i) {
            state.SkipWithError("echo");
            return;
        }
    std::size_t lost = 0;
    for (auto _ : state) {
        ++sequence;
        for (auto& one : people)
            one->speak(channel_id, room_id, sequence);
        for (auto& one : people)
            lost += count - 1 - one->hear(count - 1);
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["packets_in"] = benchmark::Counter(rounds * static_cast<double>(count), benchmark::Counter::kIsRate);
    state.counters["datagrams_out"] =
        benchmark::Counter(rounds * static_cast<double>(count * (count - 1) - lost), benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(lost);
}

BENCHMARK(voice_relay)->Arg(2)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace
