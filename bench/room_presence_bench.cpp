// Voice presence in one public room beside a large user table, against the real server in
// this process: 48 clients join the room's voice at once, then leave it at once, while 8
// connected devices hear every join and leave over UDP and one more client, which takes no
// part, pings over TCP. A round ends when every listener has heard all 96 notices. The user
// table holds the benchmark's argument of rows more than the connected clients (inserted by
// SQL, never connected), every one of whom may see the room: in a public channel, or in a
// secret one through a role linked to it that every user holds (the second argument). Measured
// per round: its wall time, and the bystander's ping round trip sent as the joins go out.
//
// Beside it, the fan-out of a room's removal with the first argument's number of connected
// devices (of one user, each with its key and an address on loopback that reads nothing) and
// the second's of voice participants (records entered straight into the session): one notice
// of all the leaves. Measured: its time, until every worker is free again, and the peak of the
// resident set over what it was before.
#include "bench_server.h"
#include "user_rows.h"

#include "command/room/room_voice.h"
#include "core/context_component.h"
#include "core/hold_every_worker.h"
#include "core/time_component.h"
#include "crypto/aes_gcm.h"
#include "crypto/aes_gcm_component.h"
#include "message/data_status.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_remove_voip_user_request.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "net/socket_session.h"
#include "server/device_component.h"
#include "server/device_entity.h"

#include <benchmark/benchmark.h>

#include <boost/asio/ip/udp.hpp>

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tav;
using bench::client;
using bench::the_server;
using bench::udp_port;

constexpr std::size_t joiners = 48;
constexpr std::size_t listeners = 8;

// The public channel and its room; role 1 may take part in voice.
std::uint64_t the_room()
{
    static const std::uint64_t room = [] {
        sql_connection_proxy lease;
        lease->execute("UPDATE role SET permissions = permissions | 8192 WHERE id = 1");
        const auto channel = sql_insert(lease.get(), "channel",
                                        {{std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"},
                                         {"presence", "name"}});
        return sql_insert(lease.get(), "room",
                          {{channel, "channel_id"}, {std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"},
                           {"hall", "name"}, {std::uint64_t{1}, "type"}});
    }();
    return room;
}

std::uint64_t the_channel()
{
    static const std::uint64_t channel = [] {
        sql_connection_proxy lease;
        return select_uint64(lease.get(), "room", "channel_id", {{the_room(), "id"}});
    }();
    return channel;
}

// A connected device that hears notifies over UDP: joined (its key), then pinged over UDP
// (its endpoint).
class listener
{
public:
    listener()
        : socket_(io_, boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), 0)),
          server_(boost::asio::ip::address_v4::loopback(), udp_port())
    {
        server_join_request join;
        join.id = 1;
        join.name = "listener";
        if (!session_.ask<server_join_response>(join))
            throw std::runtime_error("join");
        cipher_ = the_server().owner()->get<server_tcp_machine_component>()->get_session(session_.socket->session_id)->cipher;
        server_ping_request ping;
        ping.id = 1;
        const auto sealed = cipher_.encrypt_with_header(ping.serialize(), session_.socket->session_id);
        socket_.send_to(boost::asio::buffer(sealed), server_);
        if (hear(1) != 1)
            throw std::runtime_error("ping");
    }

    // Reads up to `count` datagrams; answers how many came, each within 10 s of the one before.
    std::size_t hear(std::size_t count)
    {
        std::array<char, 2048> buffer{};
        std::size_t got = 0;
        while (got < count) {
            pollfd ready{socket_.native_handle(), POLLIN, 0};
            if (::poll(&ready, 1, 10'000) != 1)
                break;
            boost::system::error_code ec;
            socket_.receive(boost::asio::buffer(buffer), 0, ec);
            if (!ec)
                ++got;
        }
        return got;
    }

private:
    client session_;
    aes_gcm cipher_;
    boost::asio::io_context io_;
    boost::asio::ip::udp::socket socket_;
    boost::asio::ip::udp::endpoint server_;
};

// Each client's request at once, from a thread of its own; true when every answer is 0.
template <class Request, class Response>
bool all_at_once(std::vector<std::unique_ptr<client>>& clients)
{
    std::vector<std::future<bool>> answers;
    for (auto& one : clients)
        answers.push_back(std::async(std::launch::async, [&one] {
            Request request;
            request.id = 1;
            request.channel_id = the_channel();
            request.room_id = the_room();
            const auto answer = one->ask<Response>(request);
            return answer && answer->status == data_status::none;
        }));
    bool all = true;
    for (auto& answer : answers)
        all = answer.get() && all;
    return all;
}

// The same connected clients for every argument: only the rows differ.
struct crowd
{
    crowd()
    {
        for (std::size_t i = 0; i < joiners; ++i)
            talkers.push_back(std::make_unique<client>());
        for (std::size_t i = 0; i < listeners; ++i)
            hearers.push_back(std::make_unique<listener>());
        the_room();
    }

    // Every listener heard one notice of each talker.
    bool heard()
    {
        return std::all_of(hearers.begin(), hearers.end(), [](auto& one) { return one->hear(joiners) == joiners; });
    }

    std::vector<std::unique_ptr<client>> talkers;
    std::vector<std::unique_ptr<listener>> hearers;
    client bystander;
};

// The role linked to the secret channel, made at its first use. Made in a function of its own,
// as the room is: clang 14 ran the destructors of a static's initializer temporaries at the end
// of a function that could return before reaching it (set_secret, called first for the public
// rows), after their scope, and the secret rows crashed.
std::uint64_t the_role()
{
    static const std::uint64_t role = [] {
        sql_connection_proxy lease;
        return sql_insert(lease.get(), "role",
                          {{std::uint64_t{1}, "created"}, {"everyone", "name"}, {std::uint64_t{0}, "permissions"}});
    }();
    return role;
}

// The room's channel public, or secret and seen through one role linked to it that every user
// holds (the rows and the connected clients alike): a role of that many holders.
void set_secret(bool secret)
{
    sql_connection_proxy lease;
    const std::string channel = std::to_string(the_channel());
    lease->execute("UPDATE channel SET secret = " + std::string(secret ? "1" : "0") + " WHERE id = " + channel);
    if (!secret)
        return;
    const std::string id = std::to_string(the_role());
    lease->execute("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + id +
                   ", 1 FROM user WHERE id NOT IN (SELECT user_id FROM user_role WHERE role_id = " + id +
                   "); DELETE FROM channel_role WHERE channel_id = " + channel +
                   "; INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + channel + ", " + id + ", 1)");
}

void voice_presence(benchmark::State& state)
{
    // The clients first: the room's rows name the first one's user.
    static crowd everyone;
    bench::fill_user_rows(static_cast<std::uint64_t>(state.range(0)));
    set_secret(state.range(1) != 0);
    auto& talkers = everyone.talkers;
    auto& bystander = everyone.bystander;

    double slowest_ping = 0;
    double pings = 0;
    for (auto _ : state) {
        auto joins = std::async(std::launch::async,
                                [&] { return all_at_once<room_add_voip_user_request, room_add_voip_user_response>(talkers); });
        server_ping_request ping;
        ping.id = 1;
        const auto sent = std::chrono::steady_clock::now();
        if (!bystander.ask<server_ping_response>(ping)) {
            state.SkipWithError("ping");
            return;
        }
        const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
        slowest_ping = std::max(slowest_ping, waited);
        pings += waited;
        if (!joins.get() || !everyone.heard()) {
            state.SkipWithError("joins");
            return;
        }
        if (!all_at_once<room_remove_voip_user_request, room_remove_voip_user_response>(talkers) ||
            !everyone.heard()) {
            state.SkipWithError("leaves");
            return;
        }
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["notices"] = benchmark::Counter(rounds * 2 * joiners, benchmark::Counter::kIsRate);
    state.counters["bystander_ping_ms"] = rounds > 0 ? pings / rounds : 0;
    state.counters["slowest_ping_ms"] = slowest_ping;
}

// The second argument: 1 for a secret channel whose linked role every user row holds.
BENCHMARK(voice_presence)
    ->Args({0, 0})
    ->Args({20'000, 0})
    ->Args({20'000, 1})
    ->Args({50'000, 0})
    ->Args({50'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
long status_kib(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(key))
            return std::stol(line.substr(std::strlen(key)));
    return 0;
}

void removal_fan_out(benchmark::State& state)
{
    const auto devices = static_cast<std::uint32_t>(state.range(0));
    const auto participants = static_cast<std::uint64_t>(state.range(1));
    udp_port();
    static client owner_of_devices;
    static boost::asio::io_context io;
    static boost::asio::ip::udp::socket deaf(io, boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    const auto session =
        the_server().owner()->get<server_tcp_machine_component>()->get_session(owner_of_devices.socket->session_id);
    const auto user = session->session_entity;
    const boost::asio::ip::udp::endpoint address(
        boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, boost::asio::ip::address_v4::loopback()),
        deaf.local_endpoint().port());
    static std::vector<std::shared_ptr<entity>> made;
    while (made.size() < devices) {
        const auto device = find_or_make_device_entity(user, static_cast<std::uint32_t>(made.size() + 1), 0);
        static_cast<aes&>(*device->get<aes_gcm_component>()) = session->cipher;
        device->get<device_component>()->endpoint.update(address);
        made.push_back(device);
    }
    static std::uint64_t rooms = 0;
    double peak_mib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Active, as their pings would keep them: the sweep takes a device silent for a minute.
        for (std::uint32_t i = 0; i < devices; ++i)
            made[i]->get<time_component>()->update();
        std::uint64_t channel = 0;
        std::uint64_t room = 0;
        {
            sql_connection_proxy lease;
            channel = sql_insert(lease.get(), "channel",
                                 {{std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"},
                                  {"removed " + std::to_string(++rooms), "name"}});
            room = sql_insert(lease.get(), "room",
                              {{channel, "channel_id"}, {std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"},
                               {"hall", "name"}, {std::uint64_t{1}, "type"}});
        }
        const auto voice = find_room_voice(room);
        for (std::uint64_t i = 0; i < participants; ++i) {
            std::string key;
            std::uint64_t created = 0;
            voice.join(user, nullptr, 0, 20'000'000 + i, 1, key, created);
        }
        // The peak starts again from the resident set now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = status_kib("VmRSS:");
        state.ResumeTiming();
        end_room_voice(channel, room, [](const std::set<std::uint64_t>&) { return std::optional<std::set<std::uint64_t>>(); });
        if (!test::hold_every_worker(*the_server().owner()->get<context_component>(), std::chrono::seconds(300))) {
            state.SkipWithError("the fan-out did not end");
            return;
        }
        state.PauseTiming();
        peak_mib = std::max(peak_mib, static_cast<double>(status_kib("VmHWM:") - before) / 1024);
        state.ResumeTiming();
    }
    state.counters["datagrams"] = static_cast<double>(devices) * static_cast<double>(participants);
    state.counters["peak_over_rss_mib"] = peak_mib;
}

BENCHMARK(removal_fan_out)
    ->Args({1'000, 60})
    ->Args({10'000, 60})
    ->Args({10'000, 300})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
