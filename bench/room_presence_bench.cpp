// Voice presence in one public room beside a large user table, against the real server in
// this process: 48 clients join the room's voice at once, then leave it at once, while 8
// connected devices hear every join and leave over UDP and one more client, which takes no
// part, pings over TCP. A round ends when every listener has heard all 96 notices. The user
// table holds the benchmark's argument of rows more than the connected clients (inserted by
// SQL, never connected), every one of whom may see the room: in a public channel, or in a
// secret one through a role linked to it that every user holds (the second argument). Measured
// per round: its wall time, and the bystander's ping round trip sent as the joins go out.
//
// Beside it, a room's removal through the real command, asked by an administrator's
// connection, with the first argument's number of connected devices (of one user, each with
// its key and an address on loopback that reads nothing) and the second's of voice
// participants (records entered straight into the session): the participants are taken out
// and no leave is told; the removal's notice goes to every device. Measured: its time, from
// the request until every worker is free again, and the peak of the resident set over what it
// was before (apart for the first round, in which each device also makes its ring of news).
// The devices go with the row.
//
// Last, a backlog: the first argument's number of devices of one user, each with a UDP socket
// of its own, listen to one public room of its own while 8 users join and leave its voice in a loop, as
// fast as the server answers, for the second argument's seconds. Measured: how long after the
// last leave's answer every device has heard its last word about each user (which must be the
// leave), and the resident set before the loop, at its end and at its peak.
#include "bench_server.h"
#include "user_rows.h"

#include "command/room/room_voice.h"
#include "core/context_component.h"
#include "core/hold_every_worker.h"
#include "core/paths_component.h"
#include "core/time_component.h"
#include "crypto/aes_gcm.h"
#include "crypto/aes_gcm_component.h"
#include "message/data_factory.h"
#include "message/data_status.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_remove_voip_user_request.h"
#include "message/room/room_user_notify.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "net/socket_session.h"
#include "server/data_notify_list_component.h"
#include "server/device_component.h"
#include "server/device_entity.h"
#include "server/sweep.h"
#include "server/user_admin_set_component.h"
#include "server/user_component.h"

#include <benchmark/benchmark.h>

#include <boost/asio/ip/udp.hpp>

#include <poll.h>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tav;
using bench::client;
using bench::the_server;
using bench::udp_port;

constexpr std::size_t joiners = 48;
constexpr std::size_t listeners = 8;

// The in-process server, stopped at the program's end before the statics its workers use go
// (the statics of the rows, made after this, go before it): a removal's sends or the sweep
// still running then met them destroyed, and the program crashed once its rows were done.
// Called first by every row.
void stop_server_at_exit()
{
    static const struct stopper
    {
        stopper() { the_server(); }
        ~stopper() { the_server().owner()->stop(); }
    } once;
}

// A voice room in a public channel of its own; role 1 may take part in voice.
struct voice_room
{
    std::uint64_t channel = 0;
    std::uint64_t room = 0;
};

voice_room make_voice_room(const std::string& name)
{
    sql_connection_proxy lease;
    lease->execute("UPDATE role SET permissions = permissions | 8192 WHERE id = 1");
    voice_room made;
    made.channel = sql_insert(lease.get(), "channel",
                              {{std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"}, {name, "name"}});
    made.room = sql_insert(lease.get(), "room",
                           {{made.channel, "channel_id"}, {std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"},
                            {"hall", "name"}, {std::uint64_t{1}, "type"}});
    return made;
}

// The room of voice_presence, whose rows make its channel public or secret.
const voice_room& presence_room()
{
    static const voice_room made = make_voice_room("presence");
    return made;
}

std::uint64_t the_room()
{
    return presence_room().room;
}

std::uint64_t the_channel()
{
    return presence_room().channel;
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
    stop_server_at_exit();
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

// A client made an administrator as the console's update key makes one: its hash in a file of
// the admin folder, then the list reloaded.
client& administrator()
{
    static client made;
    static const bool listed = [] {
        const auto owner = the_server().owner();
        const auto user = owner->get<server_tcp_machine_component>()->get_session(made.socket->session_id)->session_entity;
        std::ofstream(owner->get<paths_component>()->admin_folder + "/remover.txt")
            << user->get<user_component>()->get_hash_base58() << '\n';
        owner->get<user_admin_set_component>()->update();
        return true;
    }();
    (void)listed;
    return made;
}

void removal_fan_out(benchmark::State& state)
{
    const auto devices = static_cast<std::uint32_t>(state.range(0));
    const auto participants = static_cast<std::uint64_t>(state.range(1));
    stop_server_at_exit();
    udp_port();
    static client owner_of_devices;
    static client& remover = administrator();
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
    double first_peak_mib = 0;
    double peak_mib = 0;
    double answers = 0;
    bool first = true;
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
        room_remove_request removal;
        removal.id = 1;
        removal.channel_id = channel;
        removal.room_id = room;
        // The peak starts again from the resident set now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = status_kib("VmRSS:");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const auto answer = remover.ask<room_remove_response>(removal);
        answers += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The first wait ends only once the strand's task that answered has handed the notice
        // to the fan-out; the second, once that has run.
        auto& context = *the_server().owner()->get<context_component>();
        if (!answer || answer->status != data_status::none ||
            !test::hold_every_worker(context, std::chrono::seconds(300)) ||
            !test::hold_every_worker(context, std::chrono::seconds(300))) {
            state.SkipWithError("the removal or its fan-out did not end");
            return;
        }
        state.PauseTiming();
        // The first removal a device hears also makes its ring (128 entries), kept for the next.
        const double peak = static_cast<double>(status_kib("VmHWM:") - before) / 1024;
        if (first)
            first_peak_mib = peak;
        else
            peak_mib = std::max(peak_mib, peak);
        first = false;
        // Every device keeps the removal as its newest news, and no participant is left.
        const bool told = std::all_of(made.begin(), made.begin() + devices, [room](const std::shared_ptr<entity>& device) {
            const auto ring = device->get<data_notify_list_component>();
            auto lock = ring->read_lock();
            const auto* removal = ring->empty() ? nullptr : dynamic_cast<const room_remove_notify*>(ring->back().get());
            return removal && removal->room_id == room;
        });
        if (!told || voice.has_participant(20'000'000)) {
            state.SkipWithError(told ? "a participant stayed" : "a device was not told of the removal");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["datagrams"] = static_cast<double>(devices);
    state.counters["answer_ms"] = state.iterations() > 0 ? answers / static_cast<double>(state.iterations()) : 0;
    state.counters["first_peak_over_rss_mib"] = first_peak_mib;
    state.counters["peak_over_rss_mib"] = peak_mib;
    // Gone, as the sweep takes a silent device: the rows after this one (a public room's news
    // goes to every device) are not sent to them, and the next row makes its own.
    for (const auto& device : made)
        if (const auto time = device->get<time_component>())
            time->set(1);
    sweep_devices(the_server().owner(),
                  std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count(),
                  default_idle_nanoseconds);
    made.clear();
}

BENCHMARK(removal_fan_out)
    ->Args({1'000, 60})
    ->Args({10'000, 60})
    ->Args({10'000, 300})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What one listening device heard about each talker: its last word (joined or not) and when
// the last notice about it came.
struct device_ear
{
    std::vector<bool> joined;
    std::vector<std::chrono::steady_clock::time_point> last;
    std::size_t heard = 0;
};

// The backlog's room: public, and its own, so that what the rows before it did to theirs (a
// secret channel that the backlog's talkers, users made after it, could not see) leaves it
// as it needs to be.
const voice_room& backlog_room()
{
    static const voice_room made = make_voice_room("backlog");
    return made;
}

// The sockets of the backlog's devices, read by a few threads so that reading lags as little as
// it can: each opens what its sockets hear with the session key the devices share.
class backlog_ears
{
public:
    backlog_ears(std::size_t devices, std::vector<std::uint64_t> talkers, const aes_gcm& key,
                 std::vector<std::shared_ptr<entity>> keep_alive)
        : talkers_(std::move(talkers)), ears_(devices), keep_alive_(std::move(keep_alive))
    {
        for (std::size_t i = 0; i < devices; ++i) {
            sockets_.push_back(std::make_unique<boost::asio::ip::udp::socket>(
                io_, boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), 0)));
            const int size = 4 << 20;
            ::setsockopt(sockets_.back()->native_handle(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
            ears_[i].joined.assign(talkers_.size(), false);
            ears_[i].last.assign(talkers_.size(), {});
        }
        constexpr std::size_t readers = 4;
        for (std::size_t r = 0; r < readers; ++r)
            threads_.emplace_back([this, r, key] { read(r, readers, key); });
    }
    ~backlog_ears()
    {
        stop_ = true;
        for (auto& thread : threads_)
            thread.join();
    }

    std::uint16_t port(std::size_t device) const { return sockets_[device]->local_endpoint().port(); }

    // The newest notice heard by any device.
    std::chrono::steady_clock::time_point newest() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(newest_.load()));
    }

    // Read once the readers are stopped or quiet: the devices themselves.
    const std::vector<device_ear>& ears() const { return ears_; }

    void stop()
    {
        stop_ = true;
        for (auto& thread : threads_)
            thread.join();
        threads_.clear();
    }

private:
    void read(std::size_t first, std::size_t step, aes_gcm key)
    {
        std::vector<std::size_t> mine;
        std::vector<pollfd> ready;
        for (std::size_t i = first; i < sockets_.size(); i += step) {
            mine.push_back(i);
            ready.push_back({sockets_[i]->native_handle(), POLLIN, 0});
        }
        std::array<char, 2048> buffer{};
        std::string plain;
        auto touched = std::chrono::steady_clock::now();
        while (!stop_) {
            // Active, as their pings would keep them: the sweep takes a device silent for a minute.
            if (std::chrono::steady_clock::now() - touched > std::chrono::seconds(1)) {
                for (const auto i : mine)
                    keep_alive_[i]->get<time_component>()->update();
                touched = std::chrono::steady_clock::now();
            }
            if (::poll(ready.data(), ready.size(), 100) <= 0)
                continue;
            for (std::size_t k = 0; k < mine.size(); ++k) {
                if (!(ready[k].revents & POLLIN))
                    continue;
                for (;;) {
                    const auto got = ::recv(ready[k].fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                    if (got <= 0)
                        break;
                    const auto now = std::chrono::steady_clock::now();
                    plain.clear();
                    try {
                        if (key.decrypt(buffer.data(), static_cast<std::size_t>(got), plain) == 0)
                            continue;
                    } catch (const std::exception&) {
                        continue;
                    }
                    const auto notify = std::dynamic_pointer_cast<room_user_notify>(make_data(plain));
                    if (!notify || notify->room_id != backlog_room().room)
                        continue;
                    const auto who = std::find(talkers_.begin(), talkers_.end(), notify->user_id);
                    if (who == talkers_.end())
                        continue;
                    auto& ear = ears_[mine[k]];
                    const auto t = static_cast<std::size_t>(who - talkers_.begin());
                    ear.joined[t] = static_cast<bool>(std::dynamic_pointer_cast<room_add_voip_user_notify>(notify));
                    ear.last[t] = now;
                    ++ear.heard;
                    auto seen = newest_.load();
                    while (seen < now.time_since_epoch().count() &&
                           !newest_.compare_exchange_weak(seen, now.time_since_epoch().count())) {
                    }
                }
            }
        }
    }

    std::vector<std::uint64_t> talkers_;
    boost::asio::io_context io_;
    std::vector<std::unique_ptr<boost::asio::ip::udp::socket>> sockets_;
    std::vector<device_ear> ears_;
    std::vector<std::shared_ptr<entity>> keep_alive_;
    std::atomic<bool> stop_{false};
    std::atomic<std::chrono::steady_clock::rep> newest_{0};
    std::vector<std::thread> threads_;
};

void presence_backlog(benchmark::State& state)
{
    const auto devices = static_cast<std::uint32_t>(state.range(0));
    const auto seconds = std::chrono::seconds(state.range(1));
    constexpr std::size_t changers = 8;
    stop_server_at_exit();
    udp_port();
    static client listening;
    static std::vector<std::unique_ptr<client>> talkers;
    const auto machine = the_server().owner()->get<server_tcp_machine_component>();
    std::vector<std::uint64_t> talker_ids;
    while (talkers.size() < changers)
        talkers.push_back(std::make_unique<client>());
    // After the clients: the room's rows name the first one's user.
    const auto& room = backlog_room();
    for (auto& one : talkers)
        talker_ids.push_back(machine->get_session(one->socket->session_id)->session_entity->get<user_component>()->id);
    const auto session = machine->get_session(listening.socket->session_id);
    std::vector<std::shared_ptr<entity>> made;
    for (std::uint32_t i = 0; i < devices; ++i) {
        const auto device = find_or_make_device_entity(session->session_entity, i + 1, 0);
        static_cast<aes&>(*device->get<aes_gcm_component>()) = session->cipher;
        device->get<time_component>()->update();
        made.push_back(device);
    }
    for (auto _ : state) {
        backlog_ears ears(devices, talker_ids, session->cipher, made);
        for (std::uint32_t i = 0; i < devices; ++i)
            made[i]->get<device_component>()->endpoint.update(boost::asio::ip::udp::endpoint(
                boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, boost::asio::ip::address_v4::loopback()),
                ears.port(i)));
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = status_kib("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        std::atomic<bool> failed{false};
        std::vector<std::future<std::size_t>> loops;
        for (auto& one : talkers)
            loops.push_back(std::async(std::launch::async, [&, talker = one.get()] {
                std::size_t changes = 0;
                // Each round ends with a leave, so the last word about every talker is its leave.
                while (std::chrono::steady_clock::now() - start < seconds && !failed) {
                    room_add_voip_user_request join;
                    join.id = 1;
                    join.channel_id = room.channel;
                    join.room_id = room.room;
                    room_remove_voip_user_request leave;
                    leave.id = 1;
                    leave.channel_id = room.channel;
                    leave.room_id = room.room;
                    const auto joined = talker->ask<room_add_voip_user_response>(join);
                    const auto left = talker->ask<room_remove_voip_user_response>(leave);
                    if (!joined || joined->status != data_status::none || !left || left->status != data_status::none)
                        failed = true;
                    changes += 2;
                }
                return changes;
            }));
        double changes = 0;
        for (auto& loop : loops)
            changes += static_cast<double>(loop.get());
        const auto ended = std::chrono::steady_clock::now();
        const long at_end = status_kib("VmRSS:");
        // Heard all: the devices are quiet for 3 s (at most 10 min).
        while (std::chrono::steady_clock::now() - std::max(ears.newest(), ended) < std::chrono::seconds(3) &&
               std::chrono::steady_clock::now() - ended < std::chrono::minutes(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ears.stop();
        const long after = status_kib("VmRSS:");
        const long peak = status_kib("VmHWM:");
        if (failed) {
            state.SkipWithError("a join or leave was refused");
            return;
        }
        double last_word = 0;
        double heard = 0;
        double wrong = 0;
        for (const auto& ear : ears.ears()) {
            heard += static_cast<double>(ear.heard);
            bool right = true;
            for (std::size_t t = 0; t < changers; ++t) {
                right = right && !ear.joined[t] && ear.last[t] != std::chrono::steady_clock::time_point{};
                last_word = std::max(last_word, std::chrono::duration<double>(ear.last[t] - ended).count());
            }
            wrong += right ? 0 : 1;
        }
        state.counters["changes"] = changes;
        state.counters["changes_per_s"] = changes / std::chrono::duration<double>(ended - start).count();
        state.counters["heard_per_device"] = heard / devices;
        state.counters["last_word_after_s"] = last_word;
        state.counters["devices_wrong"] = wrong;
        state.counters["rss_before_mib"] = static_cast<double>(before) / 1024;
        state.counters["rss_end_growth_mib"] = static_cast<double>(at_end - before) / 1024;
        state.counters["rss_drained_growth_mib"] = static_cast<double>(after - before) / 1024;
        state.counters["peak_over_rss_mib"] = static_cast<double>(peak - before) / 1024;
    }
    // Deaf again, and silent: the next run's devices are its own.
    for (auto& device : made)
        device->get<device_component>()->endpoint.update(boost::asio::ip::udp::endpoint());
}

// Devices, seconds of the loop.
BENCHMARK(presence_backlog)->Args({300, 30})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
