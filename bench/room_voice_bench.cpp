// The room voice relay over real UDP on loopback, against the real server in this process:
// 2, 8 and 64 participants of one room, each with a datagram socket of its own. A round is
// one packet from every participant, then every participant's socket drained of the
// packets of all the others. Packets in and datagrams out are counted per second of wall
// time. The relay's CPU is the process's less the bench thread's (the clients' sends and
// reads), per datagram out; beside it, the CPU per datagram of plain loopback sends of the
// same size from one socket to as many receivers, one system call per datagram and batched.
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

#include "message/voip_data.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <vector>

namespace {

using namespace tav;
using bench::client;
using bench::the_server;
using bench::udp_port;

// About one 20 ms Opus packet at 64 kbit/s.
constexpr std::size_t voice_bytes = 160;

double cpu_seconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Drains up to `count` datagrams from the socket a batch per call; answers how many came, each
// within a second of the one before.
std::size_t drain(int socket, std::size_t count)
{
    constexpr std::size_t batch_size = 64;
    static thread_local std::array<std::array<char, 2048>, batch_size> buffers{};
    static thread_local std::array<iovec, batch_size> pieces{};
    static thread_local std::array<mmsghdr, batch_size> headers{};
    std::size_t got = 0;
    while (got < count) {
        const auto want = std::min(batch_size, count - got);
        for (std::size_t i = 0; i < want; ++i) {
            pieces[i] = iovec{buffers[i].data(), buffers[i].size()};
            headers[i] = mmsghdr{};
            headers[i].msg_hdr.msg_iov = &pieces[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        const int read = ::recvmmsg(socket, headers.data(), static_cast<unsigned>(want), MSG_DONTWAIT, nullptr);
        if (read > 0) {
            got += static_cast<std::size_t>(read);
            continue;
        }
        if (read < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            break;
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, 1000) != 1)
            break;
    }
    return got;
}

// The size of a relayed datagram of a voice packet: IV, the sealed record, tag.
std::size_t relayed_bytes()
{
    voip_data packet;
    packet.data = std::string(voice_bytes, 'v');
    packet.sequence = 2;
    packet.user_id = 2;
    return 12 + packet.serialize().size() + 16;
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
        return answer && answer->status == data_status::none;
    }

    void speak(std::uint64_t channel_id, std::uint64_t room_id, std::uint32_t sequence, std::uint32_t flags = 0)
    {
        room_add_voip_user_data_request request;
        request.id = 1;
        request.channel_id = channel_id;
        request.room_id = room_id;
        request.sequence = sequence;
        request.flags = flags;
        request.data = std::string(voice_bytes, 'v');
        const auto sealed = cipher_.encrypt_with_header(request.serialize(), session_.socket->session_id);
        socket_.send_to(boost::asio::buffer(sealed), server_);
    }

    // Reads up to `count` datagrams; answers how many came within a second each.
    std::size_t hear(std::size_t count) { return drain(socket_.native_handle(), count); }

private:
    client session_;
    aes_gcm cipher_;
    boost::asio::io_context io_;
    boost::asio::ip::udp::socket socket_;
    boost::asio::ip::udp::endpoint server_;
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
    const double process_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double clients_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const auto wall_start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ++sequence;
        for (auto& one : people)
            one->speak(channel_id, room_id, sequence);
        for (auto& one : people)
            lost += count - 1 - one->hear(count - 1);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const double clients = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - clients_start;
    const double relay = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_start - clients;
    const auto rounds = static_cast<double>(state.iterations());
    const double out = rounds * static_cast<double>(count * (count - 1) - lost);
    state.counters["packets_in"] = benchmark::Counter(rounds * static_cast<double>(count), benchmark::Counter::kIsRate);
    state.counters["datagrams_out"] = benchmark::Counter(out, benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["bytes_out"] = static_cast<double>(relayed_bytes());
    state.counters["relay_ns_per_out"] = out > 0 ? relay * 1e9 / out : 0;
    // Cores busy relaying on average over the run.
    state.counters["relay_cores"] = wall > 0 ? relay / wall : 0;
}

BENCHMARK(voice_relay)->Arg(2)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

// The baseline: one datagram socket sends datagrams of the relayed size to `receivers`
// sockets on loopback, one system call per datagram (range 1 = 0) or a batch per call (1),
// then the receivers are drained. The CPU counted is the sends' alone.
void loopback_send(benchmark::State& state)
{
    const auto receivers = static_cast<std::size_t>(state.range(0));
    const bool batched = state.range(1) != 0;
    boost::asio::io_context io;
    const boost::asio::ip::udp::endpoint any(boost::asio::ip::address_v6::loopback(), 0);
    boost::asio::ip::udp::socket sender(io, any);
    std::vector<std::unique_ptr<boost::asio::ip::udp::socket>> sockets;
    std::vector<boost::asio::ip::udp::endpoint> endpoints;
    for (std::size_t i = 0; i < receivers; ++i) {
        sockets.push_back(std::make_unique<boost::asio::ip::udp::socket>(io, any));
        endpoints.push_back(sockets.back()->local_endpoint());
    }
    const std::string packet(relayed_bytes(), 'p');
    iovec bytes{const_cast<char*>(packet.data()), packet.size()};
    std::vector<mmsghdr> headers(receivers);
    for (std::size_t i = 0; i < receivers; ++i) {
        headers[i].msg_hdr.msg_name = endpoints[i].data();
        headers[i].msg_hdr.msg_namelen = static_cast<socklen_t>(endpoints[i].size());
        headers[i].msg_hdr.msg_iov = &bytes;
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    std::size_t lost = 0;
    double sending = 0;
    for (auto _ : state) {
        const double start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        if (batched) {
            for (std::size_t done = 0; done < receivers;) {
                const int sent = ::sendmmsg(sender.native_handle(), headers.data() + done,
                                            static_cast<unsigned>(receivers - done), 0);
                if (sent <= 0)
                    break;
                done += static_cast<std::size_t>(sent);
            }
        } else {
            for (std::size_t i = 0; i < receivers; ++i)
                ::sendto(sender.native_handle(), packet.data(), packet.size(), 0, endpoints[i].data(),
                         static_cast<socklen_t>(endpoints[i].size()));
        }
        sending += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        for (auto& socket : sockets)
            lost += 1 - drain(socket->native_handle(), 1);
    }
    const double out = static_cast<double>(state.iterations() * receivers - lost);
    state.counters["datagrams_out"] = benchmark::Counter(out, benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["bytes_out"] = static_cast<double>(packet.size());
    state.counters["send_ns_per_out"] = out > 0 ? sending * 1e9 / out : 0;
}

BENCHMARK(loopback_send)->Args({63, 0})->Args({63, 1})->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
